#pragma once
#include <cstdint>
#include <string>

// The default-language byte that the program file carries behind a marker.
namespace qx {

// The marker's bytes, read from the program's own copy of them.
std::string language_marker();
// The language of the program's own default-language byte.
std::uint8_t program_file_language();
// Sets the language and rewrites the byte in "QX.COM" of the current
// directory, in place, or by a new file renamed over it where that file is
// busy (the running program); writes MSG_LANG_NOT_HERE, MSG_LANG_PROTECTED or
// MSG_LANG_INSTALLED.
void change_language(std::uint8_t new_language);

}  // namespace qx
