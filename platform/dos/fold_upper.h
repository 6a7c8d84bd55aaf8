#pragma once
#include <string>
#include <string_view>

namespace dos {

// a-z and the 35 accented letters of code page 437 folded to plain capitals;
// every other character unchanged.
unsigned char fold_upper(unsigned char ch);

// A text of code page 437 folded by fold_upper, character by character.
std::string fold_upper_text(std::string_view cp437);

// Only a-z folded to A-Z: the case of a name changes, its accents stay. Two
// names the same in this form are one name in another case; two names the
// same only after fold_upper are different names.
std::string fold_case_text(std::string_view cp437);

}  // namespace dos
