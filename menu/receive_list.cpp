#include "menu/receive_list.h"

#include <algorithm>

#include "menu/batch_run.h"
#include "menu/list_windows.h"
#include "menu/listing_file.h"
#include "platform/kit/pick.h"

namespace qxmenu {
namespace {

constexpr unsigned char LIST_ATTRIBUTE = 0x07;
constexpr int NAME_COLUMN = 3;
constexpr int PICK_TOP = 5;
constexpr int PICK_ROWS_AROUND = 6;  // the rows above the names and the frame
constexpr int BOTTOM_ROW = 25;

const Batch RECEIVE{"Receive Files from Corvantix", "Abort File Reception", "File Reception", "Receiving", "/R"};

// Lists the handheld's files into the listing window and keeps the names.
void take_listing(MenuState& state, ListWindows& windows) {
  state.listing_lines.clear();
  if (windows.show(1, 1, 40, 25, false, "Receiving") == nullptr) return;
  state.listing_lines = offered_names(run_listing(state.directory_mask, write_line));
  windows.close_top();
}

void pick_names(MenuState& state, kit::Window* list_window, ListWindows& windows) {
  const int count = static_cast<int>(state.listing_lines.size());
  state.current_choice = 1;
  int first_shown = 1;
  if (count == 0) return;
  kit::Window* pick_window =
      windows.show(5, PICK_TOP, 25, std::min(count + PICK_ROWS_AROUND, BOTTOM_ROW), true, "Corvantix Files");
  if (pick_window == nullptr) return;
  const auto items = [&state](int item) { return state.listing_lines[static_cast<std::size_t>(item - 1)]; };
  kit::fill_pick_window(pick_window, items, count, state.menu_colours, state.current_choice, first_shown);
  do {
    kit::pick_in_window(pick_window, items, count, state.menu_colours, state.current_choice, first_shown);
    if (!kit::pick_selected()) break;
    const std::string& name = state.listing_lines[state.current_choice - 1u];
    if (std::find(state.chosen_files.begin(), state.chosen_files.end(), name) != state.chosen_files.end()) continue;
    state.chosen_files.push_back(name);
    kit::activate_window(list_window);
    kit::write_in_window(name, static_cast<int>(state.chosen_files.size()), NAME_COLUMN, LIST_ATTRIBUTE);
    kit::activate_window(pick_window);
  } while (state.chosen_files.size() < CHOSEN_LIMIT);
  windows.close_top();
}

}  // namespace

void run_receive_list(MenuState& state) {
  ListWindows windows;
  kit::Window* list_window = windows.show(45, 1, 80, 25, true, "Receive List");
  if (list_window == nullptr) return;
  kit::PickSettings& settings = kit::pick_settings();
  settings.letter_search = settings.scroll_bar = settings.mouse = settings.directory_details = true;
  if (state.command_word) state.directory_mask = *state.command_word;
  state.chosen_files.clear();
  take_listing(state, windows);
  pick_names(state, list_window, windows);
  if (!state.chosen_files.empty()) confirm_and_run(state, RECEIVE, list_window, windows);
}

}  // namespace qxmenu
