#pragma once
#include <string>

// Whether the terminal that TERM names can show the screen: a full-screen
// program needs a known terminal type that can move the cursor. Checked
// before anything is sent to the terminal, which stays as it was.
namespace kit {

// Empty when the terminal can show the screen, else why not, as one line
// without its end.
std::string terminal_unusable();

}  // namespace kit
