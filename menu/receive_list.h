#pragma once
#include "menu/menu_state.h"

namespace qxmenu {

// The handheld's names, listed through QX /L into the scratch file, sorted
// and picked, then fetched by running QX /R once per name. Throws
// ListingFileError when the scratch file fails.
void run_receive_list(MenuState& state);

}  // namespace qxmenu
