#pragma once
#include <cstddef>
#include <string>
#include <string_view>

// UTF-8, the one codec of the project: the terminal, the command line,
// Linux file names and a child's output speak it.
namespace dos {

// Appends the UTF-8 form of code, a Unicode scalar value, to out.
void append_utf8(std::string& out, char32_t code);

// Decodes one well-formed UTF-8 sequence at text[at]; returns its length, or
// 0 when the bytes there are not one (overlong forms and surrogates included).
std::size_t decode_utf8(std::string_view text, std::size_t at, char32_t& code);

// The number of bytes of the sequence that lead begins: 2 to 4 for a lead
// byte, else 1 (ASCII, or a byte that begins no sequence).
std::size_t utf8_sequence_length(unsigned char lead);

// Whether byte continues a sequence rather than beginning one.
constexpr bool is_utf8_continuation(unsigned char byte) { return (byte & 0xC0) == 0x80; }

}  // namespace dos
