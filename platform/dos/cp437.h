#pragma once
#include <string>
#include <string_view>

// Inside both programs every text is code page 437; the terminal, the command
// line and Linux file names speak UTF-8.
namespace dos {

// The Unicode character that byte shows in code page 437.
char32_t code_point_of(unsigned char byte);
// The code-page-437 byte of code, or '_' when it has no form there.
char cp437_of(char32_t code);

std::string cp437_to_utf8(std::string_view cp437);

// A character with no code-page-437 form becomes '_' (never a wildcard).
// Invalid UTF-8 bytes count as such characters.
std::string utf8_to_cp437(std::string_view utf8);

}  // namespace dos
