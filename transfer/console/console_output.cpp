// The display pieces: everything goes to standard output through the
// console, in code page 437.
#include "transfer/console/console_output.h"

#include <cstring>
#include <string>

#include "platform/dos/console.h"
#include "platform/dos/control_bytes.h"
#include "platform/dos/fold_upper.h"
#include "platform/dos/keyboard.h"
#include "transfer/console/progress.h"
#include "transfer/run/program_end.h"
#include "transfer/run/run_state.h"

namespace qx {

// Every text of QX passes here: a progress count on the line goes first.
void write_text(std::string_view cp437) {
  // The order matters: the count must be off the line before the text is written, and the column
  // is advanced only afterwards, by that text alone. Erasing also ends the file's progress, so no
  // count returns until start_progress runs again.
  erase_progress();
  dos::console_write(cp437);
  follow_console_text(cp437);
}

void print_message(MessageId id) {
  if (const char* text = message_text(id)) write_text(text);
}

void write_received_text(std::string_view cp437) { write_text(dos::control_bytes_masked(cp437)); }

void new_line() { write_text("\r\n"); }

// The listing that QXMENU reads depends on this exact form.
void clear_line() { write_text("\r" + std::string(39, ' ') + "\r"); }

void show_status(MessageId id) {
  clear_line();
  print_message(id);
}

bool ask_overwrite() {
  print_message(MSG_OVERWRITE);
  // MSG_YES_NO: the letter for yes, then the letter for no.
  const char* text = message_text(MSG_YES_NO);
  std::string_view letters = text != nullptr ? text : "";
  for (;;) {
    dos::Key key = dos::read_key();
    if (key.extended) continue;
    if (key.code == dos::KEY_ESC || key.code == dos::KEY_CTRL_C) end_program(255);
    char folded = static_cast<char>(dos::fold_upper(key.code));
    // The position in the catalogue text is the answer: with "JN", j folds to J at 0 and returns
    // true, N at 1 returns false. Any other key is ignored without an echo.
    std::size_t answer = letters.substr(0, 2).find(folded);
    if (answer == std::string_view::npos) continue;
    write_text(std::string{folded, ' '});
    return answer == 0;
  }
}

void print_number(std::int16_t value, int width) {
  std::string digits = std::to_string(value);
  // The field is one narrower than width: 7 with width 5 becomes three blanks and "7". Longer
  // numbers are never cut, and a width of 1 or less pads nothing, which keeps the cast from
  // turning a negative into a huge size.
  std::size_t field = width > 1 ? static_cast<std::size_t>(width - 1) : 0;
  if (digits.size() < field) digits.insert(0, field - digits.size(), ' ');
  write_text(digits);
}

void print_file_count(std::int16_t count) {
  print_number(count, 5);
  print_message(count == 1 ? MSG_FILE : MSG_FILES);
}

bool print_result_line(std::int16_t count, MessageId id) {
  if (count >= 0) {
    write_text("\t");
    print_file_count(count);
    print_message(id);
    return false;
  }
  // A negative count is a negated DOS error code, so -18 and -2 both report that no files were
  // found.
  switch (-count) {
    case 2: case 18: print_message(MSG_DOS_NO_FILES); break;
    case 3: print_message(MSG_DOS_NO_PATH); break;
    case 5: print_message(MSG_DOS_DENIED); break;
    default: print_message(MSG_DOS_OTHER); break;
  }
  return true;
}

void print_batch_summary(std::int16_t result) {
  if (result < 0) {
    // A negative result prints no summary, only sets the exit code.
    exit_code = 2;
    return;
  }
  exit_code = 0;
  if (files_total == 0) {
    print_message(MSG_NO_FILES);
    return;
  }
  // Of 5 files, 5 transferred leaves 0, 3 gives 1 and none gives 2.
  if (result != files_total) exit_code = result == 0 ? 2 : 1;
  write_text("\t");
  print_file_count(result);
  print_message(MSG_OF);
  print_number(static_cast<std::int16_t>(files_total), 5);
  print_message(MSG_TRANSFERRED);
}

}  // namespace qx
