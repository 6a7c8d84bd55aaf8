#pragma once
#include "menu/menu_state.h"

namespace qxmenu {

// PC files picked one at a time in the directory picker, then sent by running
// QX /T once per file.
void run_transmit_list(MenuState& state);

}  // namespace qxmenu
