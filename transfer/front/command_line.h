#pragma once
#include <cstdint>

// The command line: switch groups cut out of the command tail, the rest
// split into the names, and the usage and help texts that end the program.
namespace qx {

constexpr std::uint16_t SW_TRANSMIT = 0x01;
constexpr std::uint16_t SW_RECEIVE = 0x02;
constexpr std::uint16_t SW_SERVER = 0x04;
constexpr std::uint16_t SW_ENGLISH = 0x08;
constexpr std::uint16_t SW_FRENCH = 0x10;
constexpr std::uint16_t SW_GERMAN = 0x20;
constexpr std::uint16_t SW_LIST = 0x40;

std::uint16_t scan_switches(const char* letters);
int split_arguments(unsigned allowed, char* first, char* second = nullptr);
[[noreturn]] void usage_exit();
// qx --help: the usage text of the current language, then where the port
// and the manual come from; exit code 0.
[[noreturn]] void print_help();

}  // namespace qx
