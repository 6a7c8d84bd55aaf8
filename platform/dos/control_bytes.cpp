/*
 * Masks byte for byte, so the text keeps its length and bytes from 0x80 up stay unchanged.
 */
#include "platform/dos/control_bytes.h"

namespace dos {

bool is_control_byte(unsigned char byte) { return byte < 0x20 || byte == 0x7F; }

std::string control_bytes_masked(std::string_view text) {
  std::string shown(text);
  for (char& ch : shown) {
    if (is_control_byte(static_cast<unsigned char>(ch))) ch = '?';
  }
  return shown;
}

}  // namespace dos
