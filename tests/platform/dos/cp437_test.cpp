/*
 * Checks the conversion between code page 437 and UTF-8 in both directions. All 256 single bytes
 * must survive the round trip, chosen characters are held against fixed values, and input without
 * a counterpart must turn into underscores, never into a wildcard.
 */
#include "platform/dos/cp437.h"

#include <gtest/gtest.h>

#include <string>

namespace {

TEST(Cp437, EveryByteSurvivesTheWayToUtf8AndBack) {
  for (int byte = 0; byte < 256; ++byte) {
    // Built with a length, so that byte 0 gives a string of one character and not an empty one.
    const std::string one(1, static_cast<char>(byte));
    const std::string utf8 = dos::cp437_to_utf8(one);
    EXPECT_EQ(dos::utf8_to_cp437(utf8), one) << "byte " << byte;
    if (byte >= 0x80) {
      // The upper half stands for characters outside ASCII, which take at least two bytes in
      // UTF-8.
      EXPECT_GE(utf8.size(), 2u) << "byte " << byte;
    }
  }
}

TEST(Cp437, GraphicCharactersAndControlBytes) {
  struct Case {
    unsigned char cp437;
    std::string utf8;
  };
  const Case cases[] = {
      {0x82, "é"}, {0xFB, "√"}, {0xCD, "═"}, {0xB3, "│"}, {0xD5, "╒"}, {0xB8, "╕"}, {0xD4, "╘"},
      {0xBE, "╛"}, {0x80, "Ç"}, {0x9E, "₧"}, {0xE1, "ß"}, {0xE6, "µ"}, {0xFF, "\u00A0"},
      {0x0D, "\r"}, {0x0A, "\n"}, {0x09, "\t"}, {0x1B, "\x1B"}, {0x00, std::string(1, '\0')},
      {0x7F, "\x7F"}, {0x41, "A"},
  };
  for (const Case& c : cases) {
    const std::string one(1, static_cast<char>(c.cp437));
    EXPECT_EQ(dos::cp437_to_utf8(one), c.utf8) << int{c.cp437};
    EXPECT_EQ(dos::utf8_to_cp437(c.utf8), one) << int{c.cp437};
  }
}

TEST(Cp437, WhatHasNoFormBecomesUnderscore) {
  struct Case {
    std::string utf8;
    std::string cp437;
  };
  // A valid character without a counterpart gives one underscore, however many bytes it has. In a
  // malformed sequence each bad byte gives its own, and a good byte after it is kept, as the "("
  // shows.
  const Case cases[] = {
      {"café.txt", "caf\x82.txt"},
      {"日本.txt", "__.txt"},           // one "_" per character
      {"€5", "_5"},
      {"\xF0\x9F\x98\x80", "_"},        // outside the basic plane
      {"a\xFFz", "a_z"},                // a byte that starts nothing
      {"\xC3", "_"},                    // cut short at the end
      {"\xC3(", "_("},                  // cut short by the next character
      {"\xC0\xAF", "__"},               // overlong "/"
      {"\xED\xA0\x80", "___"},          // a surrogate
      {"\xF4\x90\x80\x80", "____"},     // beyond U+10FFFF
      {"☺", "_"},                       // no control byte is made from a picture
  };
  for (const Case& c : cases) EXPECT_EQ(dos::utf8_to_cp437(c.utf8), c.cp437) << c.utf8;
}

TEST(Cp437, NoInputBecomesAWildcard) {
  for (int lead = 0x80; lead < 0x100; ++lead) {
    for (int next = 0; next < 0x100; ++next) {
      // These two are ASCII and rightly come out as themselves after a broken lead byte.
      if (next == '*' || next == '?') continue;
      // The third byte completes three-byte characters: E2 98 80 is U+2600. After other lead bytes
      // it is a stray.
      const std::string input = {static_cast<char>(lead), static_cast<char>(next), '\x80'};
      const std::string out = dos::utf8_to_cp437(input);
      EXPECT_EQ(out.find_first_of("*?"), std::string::npos) << lead << " " << next;
    }
  }
}

}  // namespace
