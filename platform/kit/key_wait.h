#pragma once
#include <string_view>

#include "platform/kit/window.h"

// A window that only has something to say stays until the user has read it:
// the key that takes it away is named in its bottom frame.
namespace kit {

// Writes the text centred into the window's bottom frame in the frame's
// attribute, shows the screen and waits for a key or a mouse button (a
// resize only redraws).
void wait_for_key(Window* window, std::string_view cp437);

}  // namespace kit
