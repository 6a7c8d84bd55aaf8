#include "menu/receive_list.h"

#include <algorithm>

#include "menu/batch_run.h"
#include "menu/list_windows.h"
#include "menu/listing_file.h"
#include "menu/listing_outcome.h"
#include "menu/qx_program.h"
#include "platform/kit/child_output.h"
#include "platform/kit/key_wait.h"
#include "platform/kit/pick.h"
#include "platform/kit/screen.h"

namespace qxmenu {
namespace {

constexpr unsigned char LIST_ATTRIBUTE = 0x07;
constexpr int NAME_COLUMN = 3;
constexpr int PICK_TOP = 5;
constexpr int PICK_ROWS_AROUND = 6;  // the rows above the names and the frame
constexpr int BOTTOM_ROW = 25;

const Batch RECEIVE{"Receive Files from Corvantix", "Abort File Reception", "File Reception", "Receiving", "/R"};

// Shows what QX writes, to the file and to standard error, in the listing
// window as it comes, so that its status shows while it waits for the
// handheld; and notes whether the user ended the wait with Esc.
struct ListingView {
  kit::ChildOutputDecoder output;
  kit::ChildOutputDecoder errors;
  bool esc_pressed = false;

  kit::CommandWatch watch() {
    return kit::CommandWatch{[this](std::string_view bytes) { kit::window_output(output.feed(bytes)); },
                             [this](std::string_view bytes) { kit::window_output(errors.feed(bytes)); },
                             [this](const kit::InputEvent& key) { esc_pressed |= key.kind == kit::KeyKind::Esc; }};
  }
  void finish() {
    kit::window_output(output.finish());
    kit::window_output(errors.finish());
  }
};

// Lists the handheld's files into the listing window and keeps the names.
// When there is nothing to offer, or not everything, the listing window
// stays with what QX wrote and what it means until a key is pressed.
void take_listing(MenuState& state, ListWindows& windows) {
  state.listing_lines.clear();
  kit::Window* listing_window = windows.show(1, 1, 40, 25, false, "Receiving");
  if (listing_window == nullptr) return;
  ListingView view;
  const ListingRun run = run_listing(state.directory_mask, view.watch());
  view.finish();
  state.listing_lines = offered_names(run.listing.names, directory_part(state.directory_mask));
  const std::string said = listing_outcome(run, state.listing_lines.size(), view.esc_pressed, qx_program());
  if (!said.empty()) {
    // QX's error texts end without a line end.
    if (kit::screen().cursor_column != kit::inner_area(listing_window).left) write_line("");
    write_line(said);
    kit::wait_for_key(listing_window, KEY_TEXT);
  }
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
  // The listing holds the names without their directory; QX is given them
  // with it, as its own fetch does.
  if (!state.chosen_files.empty()) {
    confirm_and_run(state, RECEIVE, directory_part(state.directory_mask), list_window, windows);
  }
}

}  // namespace qxmenu
