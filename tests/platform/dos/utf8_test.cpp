/*
 * Takes the UTF-8 helpers through encoding, decoding and the sorting of single bytes. Codes at the
 * bounds of each length go there and back, malformed input must decode to nothing, and the byte
 * helpers are tried on all 256 values. decode_utf8 returns the number of bytes it used, with 0 for
 * a sequence it refuses.
 */
#include "platform/dos/utf8.h"

#include <gtest/gtest.h>

#include <string>

namespace {

// Each length's first and last code, and the ends of the range.
TEST(Utf8, EveryLengthEncodesAndDecodesAtItsBounds) {
  struct Case {
    char32_t code;
    std::string utf8;
  };
  const Case cases[] = {
      {0x00, std::string(1, '\0')},  {0x7F, "\x7F"},
      {0x80, "\xC2\x80"},            {0x7FF, "\xDF\xBF"},
      {0x800, "\xE0\xA0\x80"},       {0xFFFF, "\xEF\xBF\xBF"},
      {0x10000, "\xF0\x90\x80\x80"}, {0x10FFFF, "\xF4\x8F\xBF\xBF"},
      {0xE9, "é"},                    {0x2550, "═"},
  };
  for (const Case& c : cases) {
    // The leading character shows that append_utf8 adds to the string instead of replacing it, and
    // it makes the decoder start at an offset other than 0.
    std::string encoded = "<";
    dos::append_utf8(encoded, c.code);
    EXPECT_EQ(encoded, "<" + c.utf8) << "U+" << std::hex << static_cast<unsigned long>(c.code);
    // The start value is no valid code, so even U+0000 shows whether the decoder wrote its result.
    char32_t decoded = 0xFFFFFFFF;
    EXPECT_EQ(dos::decode_utf8(encoded, 1, decoded), c.utf8.size());
    EXPECT_EQ(decoded, c.code);
    EXPECT_EQ(dos::utf8_sequence_length(static_cast<unsigned char>(c.utf8[0])), c.utf8.size());
  }
}

TEST(Utf8, WhatIsNoWellFormedSequenceDecodesToNothing) {
  struct Case {
    const char* what;
    std::string bytes;
  };
  // The overlong C0 AF would give 0x2F, the slash, which fits in one byte. ED A0 80 would be
  // U+D800, and F4 90 80 80 would be 0x110000, one past the end.
  const Case cases[] = {
      {"a lone continuation byte", "\x80"},
      {"a lead byte at the end", "\xC3"},
      {"a lead byte before ASCII", "\xC3("},
      {"three bytes cut short", "\xE2\x95"},
      {"an overlong slash", "\xC0\xAF"},
      {"an overlong three-byte form", "\xE0\x80\xAF"},
      {"a surrogate", "\xED\xA0\x80"},
      {"past the last code", "\xF4\x90\x80\x80"},
      {"a byte that begins no sequence", "\xF8\x88\x80\x80\x80"},
  };
  for (const Case& c : cases) {
    char32_t code = 0;
    EXPECT_EQ(dos::decode_utf8(c.bytes, 0, code), 0u) << c.what;
  }
}

TEST(Utf8, OnlyLeadBytesBeginLongerSequences) {
  for (int byte = 0; byte < 256; ++byte) {
    const auto lead = static_cast<unsigned char>(byte);
    // Only the range of the byte counts here: 0xC0 has length 2 although C0 AF does not decode.
    // Continuation bytes and those from 0xF8 up count as 1.
    const std::size_t expected = byte >= 0xC0 && byte < 0xE0 ? 2 : byte >= 0xE0 && byte < 0xF0 ? 3
                                 : byte >= 0xF0 && byte < 0xF8 ? 4 : 1;
    EXPECT_EQ(dos::utf8_sequence_length(lead), expected) << "byte " << byte;
    EXPECT_EQ(dos::is_utf8_continuation(lead), byte >= 0x80 && byte < 0xC0) << "byte " << byte;
  }
}

}  // namespace
