#pragma once
#include <optional>
#include <string>
#include <string_view>

// Names between the mount (UTF-8, as Linux programs give them) and the
// handheld (8.3 names in code page 437).
namespace qx_mount {

// The handheld's name for a name given in the mount, a-z in capitals as the
// handheld keeps it; nothing when the handheld cannot hold the name: not
// 8.3, a character without a code page 437 form, one that DOS names may not
// hold, or an accented letter (folding it away would name another file).
std::optional<std::string> handheld_name(std::string_view utf8);

// How a listed handheld name shows in the mount: in UTF-8; nothing for a
// name that QX refuses to fetch (one the handheld cannot hold: not an 8.3
// name in capitals, a path, a blank or a control byte), so that it is
// neither shown nor ever sent back.
std::optional<std::string> shown_name(const std::string& cp437);

// The key under which a shown name is looked up: names are one file in any
// case of a to z, as on the handheld; an accented letter is a letter of its own.
std::string name_key(std::string_view utf8);

}  // namespace qx_mount
