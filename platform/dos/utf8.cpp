/*
 * Converts single code points to UTF-8 and back, strictly when reading: malformed, cut-off or
 * overlong input decodes to length 0. The lead byte alone sets the expected length, and the bytes
 * after it are then checked one by one.
 */
#include "platform/dos/utf8.h"

namespace dos {
namespace {

// The bits a lead byte of a sequence of length bytes carries.
constexpr unsigned char payload_mask(std::size_t length) { return static_cast<unsigned char>(0x7F >> length); }

// The least code each length may carry: anything less is an overlong form.
constexpr char32_t least_code(std::size_t length) {
  return length == 2 ? 0x80 : length == 3 ? 0x800 : 0x10000;
}

}  // namespace

// Writes the lead byte, then six bits per continuation byte: 0xE9 becomes 0xC3 0xA9.
void append_utf8(std::string& out, char32_t code) {
  const auto put = [&](char32_t bits) { out += static_cast<char>(bits); };
  const auto continuation = [&](int shift) { put(0x80 | ((code >> shift) & 0x3F)); };
  if (code < 0x80) {
    put(code);
  } else if (code < 0x800) {
    put(0xC0 | (code >> 6));
    continuation(0);
  } else if (code < 0x10000) {
    put(0xE0 | (code >> 12));
    continuation(6);
    continuation(0);
  } else {
    put(0xF0 | (code >> 18));
    continuation(12);
    continuation(6);
    continuation(0);
  }
}

// Also returns 1 for a byte that cannot lead, so decode_utf8 handles ASCII before calling it.
std::size_t utf8_sequence_length(unsigned char lead) {
  if ((lead & 0xE0) == 0xC0) return 2;
  if ((lead & 0xF0) == 0xE0) return 3;
  if ((lead & 0xF8) == 0xF0) return 4;
  return 1;
}

// at must lie inside text; after a return of 0, code may hold a partial value.
std::size_t decode_utf8(std::string_view text, std::size_t at, char32_t& code) {
  const auto lead = static_cast<unsigned char>(text[at]);
  if (lead < 0x80) {
    code = lead;
    return 1;
  }
  const std::size_t length = utf8_sequence_length(lead);
  if (length == 1 || text.size() - at < length) return 0;
  code = lead & payload_mask(length);
  for (std::size_t i = 1; i < length; ++i) {
    const auto next = static_cast<unsigned char>(text[at + i]);
    if (!is_utf8_continuation(next)) return 0;
    code = (code << 6) | (next & 0x3Fu);
  }
  // For example, 0xC0 0x80 decodes to 0, below 0x80, and is refused.
  if (code < least_code(length) || code > 0x10FFFF || (code >= 0xD800 && code <= 0xDFFF)) return 0;
  return length;
}

}  // namespace dos
