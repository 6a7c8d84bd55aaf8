#pragma once
#include <cstdint>
#include <string_view>

// The command line: switch groups cut out of the command tail, the rest
// split into the names, and the usage and help texts that end the program.
namespace qx {

// The switch letters; each switch's bit is 1 shifted by its letter's place.
constexpr std::string_view SWITCH_LETTERS = "TRSEFDL";
constexpr std::uint16_t switch_bit(char letter) {
  return static_cast<std::uint16_t>(1u << SWITCH_LETTERS.find(letter));
}
constexpr std::uint16_t SW_TRANSMIT = switch_bit('T');
constexpr std::uint16_t SW_RECEIVE = switch_bit('R');
constexpr std::uint16_t SW_SERVER = switch_bit('S');
constexpr std::uint16_t SW_ENGLISH = switch_bit('E');
constexpr std::uint16_t SW_FRENCH = switch_bit('F');
constexpr std::uint16_t SW_GERMAN = switch_bit('D');
constexpr std::uint16_t SW_LIST = switch_bit('L');
static_assert(SWITCH_LETTERS.size() <= 16, "a switch bit for each letter");

// The numbers of names an operation takes from the tail, as a set: the bit
// of a count allows that many names.
using NameCounts = unsigned;
constexpr NameCounts names_counted(int count) { return 1u << count; }
constexpr NameCounts NO_NAME = names_counted(0);
constexpr NameCounts ONE_NAME = names_counted(1);
constexpr NameCounts TWO_NAMES = names_counted(2);

// Cuts the switch groups out of the command tail: their SW_* bits.
std::uint16_t scan_switches();
// Copies the names of the tail into first and second; a count that allowed
// does not hold ends the program with the usage text.
int split_arguments(NameCounts allowed, char* first, char* second = nullptr);
[[noreturn]] void usage_exit();
// qx --help: the usage text of the current language, then where the port
// and the manual come from; exit code 0.
[[noreturn]] void print_help();

}  // namespace qx
