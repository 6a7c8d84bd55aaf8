#pragma once
#include <string>
#include <string_view>

// The control bytes of a text from outside (the handheld, another user):
// shown on a terminal they could move the cursor, clear the screen or forge
// a line.
namespace dos {

// Below 0x20, and 0x7F.
bool is_control_byte(unsigned char byte);
// The text with each control byte as "?"; every other byte as it is.
std::string control_bytes_masked(std::string_view text);

}  // namespace dos
