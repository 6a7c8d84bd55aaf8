#pragma once
#include <cstdint>
#include <string>
#include <string_view>

#include "platform/kit/pick.h"

// The directory picker over the DOS view of the Linux tree.
namespace kit {

constexpr int PICK_DONE = 0;
constexpr int PICK_NO_PATH = 1;
constexpr int PICK_NO_FILES = 2;
constexpr int PICK_NEW_FILE = 3;
constexpr int PICK_NO_MEMORY = 4;
constexpr int PICK_NO_ROOM = 5;
constexpr int PICK_ACCESS_DENIED = 6;  // a folder that may not be read

// picked gets a full DOS path in capitals ("C:\DIR\NAME.EXT", a name without
// an extension with a trailing "."), or stays empty.
int pick_directory(std::string_view mask, std::uint8_t attributes, int left, int top, int bottom,
                   const Colours& colours, std::string& picked, std::uint16_t& position);

}  // namespace kit
