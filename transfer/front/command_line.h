#pragma once
#include <cstddef>
#include <cstdint>
#include <string>

// Start-up, the command line and the dispatch of QX.
namespace qx {

constexpr std::uint16_t SW_TRANSMIT = 0x01;
constexpr std::uint16_t SW_RECEIVE = 0x02;
constexpr std::uint16_t SW_SERVER = 0x04;
constexpr std::uint16_t SW_ENGLISH = 0x08;
constexpr std::uint16_t SW_FRENCH = 0x10;
constexpr std::uint16_t SW_GERMAN = 0x20;
constexpr std::uint16_t SW_LIST = 0x40;

constexpr std::size_t PC_NAME_SIZE = 160;
constexpr std::size_t REMOTE_NAME_SIZE = 79;

extern char pc_name[PC_NAME_SIZE];
extern char remote_name[REMOTE_NAME_SIZE];
extern std::uint8_t exit_code;
// The command tail in code page 437: the arguments joined by single blanks.
extern std::string command_tail;

std::uint16_t scan_switches(const char* letters);
int split_arguments(unsigned allowed, char* first, char* second = nullptr);
[[noreturn]] void usage_exit();
// qx --help: the usage text of the current language, then where the port
// and the manual come from; exit code 0.
[[noreturn]] void print_help();
// Ends the program with code: restores the terminal, releases the port.
[[noreturn]] void end_program(int code);
// The fuzzers run the command line many times in one process: a replacement
// ends the run instead of the program (it must not return; it throws).
// nullptr restores the exit.
using ProgramEnd = void (*)(int code);
void set_program_end(ProgramEnd replacement);

int main_sequence();

}  // namespace qx
