#pragma once
#include <string>

#include "menu/list_windows.h"
#include "menu/menu_state.h"

// The end of both lists: the confirmation menu, then QX run once for every
// chosen name in an output window, each name marked in the list window by
// how its run ended. When any file was not done, the list stays with a
// window of those files and why, until a key is pressed.
namespace qxmenu {

struct Batch {
  const char* run_item;      // item 1 of the confirmation menu
  const char* abort_item;    // item 2
  const char* menu_header;
  const char* output_header;
  const char* qx_switch;     // "/T" or "/R"
};

// QX is given each chosen name with directory put before it.
void confirm_and_run(MenuState& state, const Batch& batch, const std::string& directory, kit::Window* list_window,
                     ListWindows& windows);

}  // namespace qxmenu
