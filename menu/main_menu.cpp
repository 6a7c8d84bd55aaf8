/*
 * Shows the main menu in a loop and runs the picked item to its end before the menu comes back.
 * The items share one MenuState, so a mask changed in the editor appears in the menu text on the
 * next turn.
 */
#include "menu/main_menu.h"

#include "menu/list_windows.h"
#include "menu/receive_list.h"
#include "menu/transmit_list.h"
#include "platform/kit/edit_field.h"
#include "platform/kit/pick.h"
#include "platform/kit/window.h"

namespace qxmenu {
namespace {

enum MainItem { TRANSMIT = 1, RECEIVE = 2, MASK = 3, QUIT = 4 };
constexpr int MAIN_ITEMS = 4;
constexpr int MASK_FIELD_WIDTH = 64;

std::string main_item(const MenuState& state, int item) {
  switch (item) {
    case TRANSMIT: return "Transmit to Corvantix";
    case RECEIVE: return "Receive from Corvantix";
    case MASK: return "Directory Mask : " + state.directory_mask;
    default: return "Quit";
  }
}

// Releases each window it erases, so it must not run while a ListWindows still holds one: its
// destructor would release that window again.
void erase_every_window() {
  while (kit::Window* window = kit::erase_top_window()) kit::release_window(window);
}

// The mask editor of item 3.
void edit_mask(MenuState& state) {
  const kit::WindowStyle style{true, true, false, 0x07, 0x07, 0x07};
  kit::Window* window = kit::make_window(1, 16, 80, 18, style, "New Directory Mask");
  if (window == nullptr) {
    write_line("Window Error");
    return;
  }
  kit::show_window(window);
  std::string text = state.directory_mask;
  // The field edits a copy, so the mask stays as it was when edit_field returns false.
  if (kit::edit_field("Mask : ", 17, 3, MASK_FIELD_WIDTH, text)) state.directory_mask = cut_text(text);
  kit::erase_top_window();
  kit::release_window(window);
}

}  // namespace

int run_main_menu(MenuState& state) {
  bool quit = false;
  while (!quit) {
    const auto items = [&state](int item) { return main_item(state, item); };
    if (!kit::menu_pick(items, MAIN_ITEMS, 25, 10, 55, 16, true, state.menu_colours, "QXMenu v1.1",
                        state.current_choice)) {
      erase_every_window();
      return EXIT_NO_MENU;
    }
    // Tested before current_choice is read, so that leaving the menu without a pick ends the loop
    // and runs no item.
    if (!kit::pick_selected()) {
      quit = true;
      continue;
    }
    switch (state.current_choice) {
      case TRANSMIT: run_transmit_list(state); break;
      case RECEIVE: run_receive_list(state); break;
      case MASK: edit_mask(state); break;
      default: quit = true; break;
    }
  }
  erase_every_window();
  return EXIT_NORMAL;
}

}  // namespace qxmenu
