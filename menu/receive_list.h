#pragma once
#include "menu/menu_state.h"

namespace qxmenu {

// The handheld's names, listed through QX /L into the scratch file while
// the listing window shows what QX writes, sorted and picked, then fetched by
// running QX /R once per name with the mask's directory before it. A listing
// with nothing to offer, or more than is offered, says so until a key.
// Throws ListingFileError when the scratch file fails.
void run_receive_list(MenuState& state);

}  // namespace qxmenu
