#pragma once
#include <string>
#include <string_view>
#include <vector>

// 8.3 names and the short names that stand in for every other Linux name.
namespace dos {

// A base of 1 to 8 characters, optionally "." and an extension of 1 to 3,
// without blanks, control characters or any of + , ; = [ ] * ? < > | " / \ :
bool is_valid_short_name(std::string_view cp437);

// The 8.3 name that a Linux name (UTF-8) owns: the name in code page 437
// with a-z in capitals, when that is a valid 8.3 name, the conversion kept
// every character and no character of it is one that fold_upper changes (an
// accented letter). Empty for every other name: a name that becomes an 8.3
// name only by losing its accents or characters is another name, and never
// takes the plain one (Résumé.doc never owns RESUME.DOC).
std::string own_short_name(std::string_view linux_name);

// The DOS name of each Linux name (UTF-8) of one directory, given in byte
// order. Names that own an 8.3 name (own_short_name) claim it, those already
// in capitals first (README.TXT before readme.txt), each in byte order; every
// other name, and one whose 8.3 name was claimed, gets a generated BAS~HASH.EXT:
// up to three characters of its base, "~", four characters of a hash of the
// whole Linux name, and up to three of its extension. A generated name
// depends on its own long name only, so it stays with its file while other
// names come and go (unless one of them took that very name, which a further
// hash then replaces). An empty string marks a name for which no short name
// is left.
std::vector<std::string> assign_short_names(const std::vector<std::string>& sorted_linux_names);

// The name converted to code page 437 and folded by fold_upper; lossless is
// set when the conversion kept every character.
std::string folded_cp437_name(std::string_view linux_name, bool& lossless);

}  // namespace dos
