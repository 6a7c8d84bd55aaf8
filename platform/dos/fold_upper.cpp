#include "platform/dos/fold_upper.h"

#include <array>

namespace dos {
namespace {

// The plain capital of each accented letter of code page 437 from 0x80 up;
// 0 leaves the character as it is.
constexpr std::array<unsigned char, 128> make_fold_table() {
  std::array<unsigned char, 128> table{};
  const auto fold = [&table](unsigned char capital, std::initializer_list<unsigned char> letters) {
    for (const unsigned char letter : letters) table[letter - 0x80] = capital;
  };
  fold('C', {0x80, 0x87});                                      // Ç ç
  fold('U', {0x81, 0x96, 0x97, 0x9A, 0xA3});                    // ü û ù Ü ú
  fold('E', {0x82, 0x88, 0x89, 0x8A, 0x90});                    // é ê ë è É
  fold('A', {0x83, 0x84, 0x85, 0x86, 0x8E, 0x8F, 0x92, 0xA0, 0xA6});  // â ä à å Ä Å Æ á ª
  fold('I', {0x8B, 0x8C, 0x8D, 0xA1});                          // ï î ì í
  fold('O', {0x93, 0x94, 0x95, 0x99, 0xA2, 0xA7});              // ô ö ò Ö ó º
  fold('Y', {0x98});                                            // ÿ
  fold('N', {0xA4, 0xA5});                                      // ñ Ñ
  fold('S', {0xE1});                                            // ß
  return table;
}

constexpr std::array<unsigned char, 128> FOLD_TABLE = make_fold_table();

}  // namespace

unsigned char fold_upper(unsigned char ch) {
  if (ch >= 'a' && ch <= 'z') return static_cast<unsigned char>(ch - 'a' + 'A');
  if (ch >= 0x80 && FOLD_TABLE[ch - 0x80] != 0) return FOLD_TABLE[ch - 0x80];
  return ch;
}

std::string fold_upper_text(std::string_view cp437) {
  std::string out(cp437);
  for (char& ch : out) ch = static_cast<char>(fold_upper(static_cast<unsigned char>(ch)));
  return out;
}

std::string fold_case_text(std::string_view cp437) {
  std::string out(cp437);
  for (char& ch : out) {
    if (ch >= 'a' && ch <= 'z') ch = static_cast<char>(ch - 'a' + 'A');
  }
  return out;
}

}  // namespace dos
