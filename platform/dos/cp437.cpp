/*
 * Converts text between code page 437 and UTF-8 by way of Unicode code points. Bytes below 0x80
 * pass unchanged in both directions; the others go through UPPER_HALF, read by index one way and
 * searched by value the other. Every code page byte survives the trip to UTF-8 and back, while
 * UTF-8 text may lose characters on its way in.
 */
#include "platform/dos/cp437.h"

#include <array>
#include <cstddef>

namespace dos {
namespace {

// The graphic characters of code page 437 from 0x80 up. The bytes below 0x80
// are ASCII, control bytes included, so CR, LF, TAB and ESC keep their roles.
constexpr std::array<char32_t, 128> UPPER_HALF = {
    0x00C7, 0x00FC, 0x00E9, 0x00E2, 0x00E4, 0x00E0, 0x00E5, 0x00E7,
    0x00EA, 0x00EB, 0x00E8, 0x00EF, 0x00EE, 0x00EC, 0x00C4, 0x00C5,
    0x00C9, 0x00E6, 0x00C6, 0x00F4, 0x00F6, 0x00F2, 0x00FB, 0x00F9,
    0x00FF, 0x00D6, 0x00DC, 0x00A2, 0x00A3, 0x00A5, 0x20A7, 0x0192,
    0x00E1, 0x00ED, 0x00F3, 0x00FA, 0x00F1, 0x00D1, 0x00AA, 0x00BA,
    0x00BF, 0x2310, 0x00AC, 0x00BD, 0x00BC, 0x00A1, 0x00AB, 0x00BB,
    0x2591, 0x2592, 0x2593, 0x2502, 0x2524, 0x2561, 0x2562, 0x2556,
    0x2555, 0x2563, 0x2551, 0x2557, 0x255D, 0x255C, 0x255B, 0x2510,
    0x2514, 0x2534, 0x252C, 0x251C, 0x2500, 0x253C, 0x255E, 0x255F,
    0x255A, 0x2554, 0x2569, 0x2566, 0x2560, 0x2550, 0x256C, 0x2567,
    0x2568, 0x2564, 0x2565, 0x2559, 0x2558, 0x2552, 0x2553, 0x256B,
    0x256A, 0x2518, 0x250C, 0x2588, 0x2584, 0x258C, 0x2590, 0x2580,
    0x03B1, 0x00DF, 0x0393, 0x03C0, 0x03A3, 0x03C3, 0x00B5, 0x03C4,
    0x03A6, 0x0398, 0x03A9, 0x03B4, 0x221E, 0x03C6, 0x03B5, 0x2229,
    0x2261, 0x00B1, 0x2265, 0x2264, 0x2320, 0x2321, 0x00F7, 0x2248,
    0x00B0, 0x2219, 0x00B7, 0x221A, 0x207F, 0x00B2, 0x25A0, 0x00A0,
};

// A result does not show whether a "_" was given or stands for a lost character.
constexpr char NO_FORM = '_';

// Three bytes are enough because every code in UPPER_HALF lies below 0x10000. 0xE9 becomes C3 A9,
// and 0x2591 becomes E2 96 91.
void append_utf8(std::string& out, char32_t code) {
  if (code < 0x80) {
    out += static_cast<char>(code);
  } else if (code < 0x800) {
    out += static_cast<char>(0xC0 | (code >> 6));
    out += static_cast<char>(0x80 | (code & 0x3F));
  } else {
    out += static_cast<char>(0xE0 | (code >> 12));
    out += static_cast<char>(0x80 | ((code >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (code & 0x3F));
  }
}

// Decodes one well-formed UTF-8 sequence at text[at]; returns its length, or
// 0 when the bytes there are not one (overlong forms and surrogates included).
std::size_t decode_utf8(std::string_view text, std::size_t at, char32_t& code) {
  const auto lead = static_cast<unsigned char>(text[at]);
  if (lead < 0x80) {
    code = lead;
    return 1;
  }
  std::size_t length = 0;
  // The smallest code that needs this length. C0 AF would decode to 0x2F, a "/", but that is below
  // 0x80 and is refused.
  char32_t minimum = 0;
  if ((lead & 0xE0) == 0xC0) {
    length = 2;
    minimum = 0x80;
    code = lead & 0x1Fu;
  } else if ((lead & 0xF0) == 0xE0) {
    length = 3;
    minimum = 0x800;
    code = lead & 0x0Fu;
  } else if ((lead & 0xF8) == 0xF0) {
    length = 4;
    minimum = 0x10000;
    code = lead & 0x07u;
  } else {
    return 0;
  }
  // at must lie inside text, which also keeps this subtraction from wrapping; a sequence cut off
  // by the end of the text is refused before its missing bytes are read.
  if (text.size() - at < length) return 0;
  for (std::size_t i = 1; i < length; ++i) {
    const auto next = static_cast<unsigned char>(text[at + i]);
    if ((next & 0xC0) != 0x80) return 0;
    code = (code << 6) | (next & 0x3Fu);
  }
  if (code < minimum || code > 0x10FFFF || (code >= 0xD800 && code <= 0xDFFF)) return 0;
  return length;
}

char cp437_of(char32_t code) {
  if (code < 0x80) return static_cast<char>(code);
  for (std::size_t i = 0; i < UPPER_HALF.size(); ++i) {
    // The position gives the byte: 0xE9 stands at index 2 and becomes 0x82.
    if (UPPER_HALF[i] == code) return static_cast<char>(0x80 + i);
  }
  return NO_FORM;
}

}  // namespace

std::string cp437_to_utf8(std::string_view cp437) {
  std::string out;
  out.reserve(cp437.size());
  for (const char ch : cp437) {
    // Where char is signed, 0x82 would be negative and the table index below wrong.
    const auto byte = static_cast<unsigned char>(ch);
    append_utf8(out, byte < 0x80 ? char32_t{byte} : UPPER_HALF[byte - 0x80]);
  }
  return out;
}

std::string utf8_to_cp437(std::string_view utf8) {
  std::string out;
  out.reserve(utf8.size());
  std::size_t at = 0;
  while (at < utf8.size()) {
    char32_t code = 0;
    const std::size_t length = decode_utf8(utf8, at, code);
    // Stepping a single byte keeps the valid text that follows: E9 41 gives "_A", as E9 announces
    // three bytes and only two are there. A well-formed character without a form, such as the euro
    // sign, gives one "_" for all its bytes.
    if (length == 0) {
      out += NO_FORM;  // one per byte that belongs to no character
      ++at;
    } else {
      out += cp437_of(code);
      at += length;
    }
  }
  return out;
}

}  // namespace dos
