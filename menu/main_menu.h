#pragma once
#include "menu/menu_state.h"

namespace qxmenu {

constexpr int EXIT_NORMAL = 0;
constexpr int EXIT_NO_MENU = 1;  // the main menu could not be opened

// The main menu, repeated until Quit or Esc, then every window erased.
// Returns the exit code; for EXIT_NO_MENU the caller reports NO_MEMORY_TEXT.
// Throws ListingFileError from the receive list.
int run_main_menu(MenuState& state);

}  // namespace qxmenu
