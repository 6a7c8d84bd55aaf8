#pragma once
#include <cstddef>
#include <cstdint>
#include <string>

// What the operations of one run share: the two names they work on, the
// exit code the run ends with and the command tail the names come from.
namespace qx {

constexpr std::size_t PC_NAME_SIZE = 160;
constexpr std::size_t REMOTE_NAME_SIZE = 79;

extern char pc_name[PC_NAME_SIZE];
extern char remote_name[REMOTE_NAME_SIZE];
extern std::uint8_t exit_code;
// The command tail in code page 437: the arguments joined by single blanks.
extern std::string command_tail;

}  // namespace qx
