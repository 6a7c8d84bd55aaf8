#include "platform/dos/fold_upper.h"

#include <gtest/gtest.h>

#include <map>

namespace {

// The accented letters of code page 437 and their plain capitals.
const std::map<unsigned char, unsigned char> ACCENTED = {
    {0x80, 'C'}, {0x87, 'C'},                                              // Ç ç
    {0x81, 'U'}, {0x96, 'U'}, {0x97, 'U'}, {0x9A, 'U'}, {0xA3, 'U'},       // ü û ù Ü ú
    {0x82, 'E'}, {0x88, 'E'}, {0x89, 'E'}, {0x8A, 'E'}, {0x90, 'E'},       // é ê ë è É
    {0x83, 'A'}, {0x84, 'A'}, {0x85, 'A'}, {0x86, 'A'}, {0x8E, 'A'},       // â ä à å Ä
    {0x8F, 'A'}, {0x92, 'A'}, {0xA0, 'A'}, {0xA6, 'A'},                    // Å Æ á ª
    {0x8B, 'I'}, {0x8C, 'I'}, {0x8D, 'I'}, {0xA1, 'I'},                    // ï î ì í
    {0x93, 'O'}, {0x94, 'O'}, {0x95, 'O'}, {0x99, 'O'}, {0xA2, 'O'}, {0xA7, 'O'},  // ô ö ò Ö ó º
    {0x98, 'Y'}, {0xA4, 'N'}, {0xA5, 'N'}, {0xE1, 'S'},                    // ÿ ñ Ñ ß
};

TEST(FoldUpper, FoldsExactlyTheSmallLettersAndTheAccentedOnes) {
  ASSERT_EQ(ACCENTED.size(), 35u);
  for (int code = 0; code < 256; ++code) {
    const auto ch = static_cast<unsigned char>(code);
    unsigned char expected = ch;
    if (ch >= 'a' && ch <= 'z') expected = static_cast<unsigned char>(ch - 32);
    if (const auto hit = ACCENTED.find(ch); hit != ACCENTED.end()) expected = hit->second;
    EXPECT_EQ(dos::fold_upper(ch), expected) << "code " << code;
  }
}

TEST(FoldUpper, LeavesAeCurrencyAndGreekAlone) {
  for (const int code : {0x91, 0x9B, 0x9C, 0x9D, 0x9E, 0x9F, 0xE0, 0xE6, 0x40, 0x5B, 0x7B, 0x30}) {
    const auto ch = static_cast<unsigned char>(code);
    EXPECT_EQ(dos::fold_upper(ch), ch) << code;
  }
}

}  // namespace
