#pragma once
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "transfer/names/names.h"

// What the layers of one run share: the two names the operations work on
// and their views, the command tail the names come from, the language in
// force, the batch's count of files and the exit code the run ends with.
namespace qx {

constexpr std::size_t PC_NAME_SIZE = 160;
constexpr std::size_t REMOTE_NAME_SIZE = 79;

extern char pc_name[PC_NAME_SIZE];
extern char remote_name[REMOTE_NAME_SIZE];
extern NameSpec pc_side;      // over pc_name
extern NameSpec remote_side;  // over remote_name
extern std::uint8_t exit_code;
// The command tail in code page 437: the arguments joined by single blanks.
extern std::string command_tail;
// The language in force, set at start from the program file's byte.
constexpr std::uint8_t LANG_ENGLISH = 0;
constexpr std::uint8_t LANG_FRENCH = 1;
constexpr std::uint8_t LANG_GERMAN = 2;
extern std::uint8_t language;
// The batch counter of a transfer: the number of files the batch found.
extern std::uint16_t files_total;

// The start of a run: the program file's language, the arguments as typed
// (UTF-8) for the command tail, no names yet, no files counted, exit code 0.
void start_run(std::uint8_t run_language, const std::vector<std::string>& arguments);

}  // namespace qx
