#pragma once
#include <string>
#include <string_view>
#include <vector>

// 8.3 names and the short names that stand in for every other Linux name.
namespace dos {

// A base of 1 to 8 characters, optionally "." and an extension of 1 to 3,
// without blanks, control characters or any of + , ; = [ ] * ? < > | " / \ :
bool is_valid_short_name(std::string_view cp437);

// The DOS name of each Linux name (UTF-8) of one directory, given in byte
// order: the name converted to code page 437 and folded when that is a valid
// 8.3 name not claimed by an earlier one, otherwise a generated BASE~N.EXT.
// Valid names claim theirs before any name is generated, so the result stays
// the same while the directory does. An empty string marks a name for which
// no short name is left (only after millions of alike names).
std::vector<std::string> assign_short_names(const std::vector<std::string>& sorted_linux_names);

// The name converted to code page 437 and folded; lossless is set when the
// conversion kept every character.
std::string folded_cp437_name(std::string_view linux_name, bool& lossless);

}  // namespace dos
