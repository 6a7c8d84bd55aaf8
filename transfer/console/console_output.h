#pragma once
#include <cstdint>
#include <string_view>

#include "transfer/console/messages.h"

// The display pieces and small dialogues that every operation uses.
namespace qx {

void write_text(std::string_view cp437);  // a name, a character
// Writes the message's text in the language in force; no text writes nothing.
void print_message(MessageId id);
// A name or text that came from the handheld, or holds a part that did:
// each byte below 0x20 and 0x7F shows as "?", so that none can move the
// cursor, clear the screen or forge a line; every other byte is written as
// it is.
void write_received_text(std::string_view cp437);
void new_line();                           // CR LF
void clear_line();                         // CR, 39 blanks, CR
void show_status(MessageId id);            // clear_line, then the message
// Writes " - overwrite (Y/N)? ", waits for the answer, echoes its letter and
// a blank. Esc or Ctrl-C ends the program with exit code 255.
bool ask_overwrite();
void print_number(std::int16_t value, int width);
void print_file_count(std::int16_t count);
// The count line of a listing; true when it reported an error.
bool print_result_line(std::int16_t count, MessageId id);
// The last line of a transfer batch; sets exit_code.
void print_batch_summary(std::int16_t result);

}  // namespace qx
