#pragma once
// One command line of QX run in this process against a block-level handheld
// on the fake line (tests/fuzz/fuzz_support.h), in the fuzzers' folder, with
// English texts; and the messages that handheld sends, built field by field.
#include <cstdint>
#include <string>
#include <vector>

#include "tests/fuzz/fuzz_support.h"

namespace outside_input {

using fuzz::Bytes;

struct QxRun {
  int exit_code = 0;
  std::string output;  // standard output, code page 437
  std::vector<fuzz::BlockHandheld::Passed> passed;
};

// The folder every run works in (the current directory), put back to its
// fixture: files A.TXT, EMPTY and SUB\B.TXT.
const std::string& fresh_folder();
// Runs QX with the command tail (the switches and names as typed); answer is
// the key for an overwrite question.
QxRun run_qx(const std::string& tail, std::vector<Bytes> blocks, char answer = 'N');

// The blocks that QX sent, in order.
std::vector<Bytes> sent_by_pc(const QxRun& run);

Bytes name_list(const std::vector<std::string>& names);
// A FileReply of status with the packed time and date of 2022-08-09 10:11:12.
Bytes file_reply(std::uint8_t status, std::uint16_t block_size, std::uint32_t size);
Bytes store_request(std::uint16_t block_size, std::uint32_t size, const std::string& name);
Bytes fetch_request(std::uint16_t block_size, const std::string& name);
Bytes quit_request();
// A short message: a code and a word.
Bytes short_message(std::uint8_t code, std::uint16_t word);

std::string read_file(const std::string& path);
void write_file(const std::string& path, const std::string& bytes);

// Pieces of QX's output.
std::string cleared();  // CR, 39 blanks, CR
std::string waiting();  // the status line cleared and "Waiting for connection ..."

}  // namespace outside_input
