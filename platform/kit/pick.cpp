/*
 * Runs a pick list in a window: draws the rows, moves a highlight by keys, mouse or typed search,
 * and reports where it ended. menu_pick makes a window, hands over to pick_in_window and removes
 * the window again; fill_pick_window draws a list once without reading input. Items are numbered
 * from 1, and once a pick runs the highlight changes through move_to, which keeps it in range and
 * on a shown row. Whether the user selected or cancelled is not in the return values but in
 * last_pick_selected, which pick_selected reads.
 */
#include "platform/kit/pick.h"

#include <algorithm>

#include "platform/dos/fold_upper.h"
#include "platform/kit/input.h"
#include "platform/kit/input_in_force.h"
#include "platform/kit/terminal_ui.h"

namespace kit {

namespace {

constexpr std::size_t SEARCH_LIMIT = 16;

constexpr unsigned char FRAME_HORIZONTAL = 0xCD;
constexpr unsigned char FRAME_VERTICAL = 0xB3;
constexpr unsigned char BAR_UP = 0x1E;
constexpr unsigned char BAR_DOWN = 0x1F;
constexpr unsigned char BAR_TRACK = 0xB0;
constexpr unsigned char BAR_THUMB = 0xDB;

// The WordStar control keys of the pick.
constexpr unsigned char CTRL_C = 3;
constexpr unsigned char CTRL_E = 5;
constexpr unsigned char CTRL_Q = 17;
constexpr unsigned char CTRL_R = 18;
constexpr unsigned char CTRL_W = 23;
constexpr unsigned char CTRL_X = 24;
constexpr unsigned char CTRL_Z = 26;

// Cleared at the start of each pick_in_window call, so that an early return does not leave the
// previous answer standing.
bool last_pick_selected = false;

// One pick list on the screen: the window, its items and where the highlight
// and the first shown row are.
struct PickList {
  Window* window;
  // items, colours and alternate refer to the caller's objects, so a PickList must not outlive the
  // call that opened it.
  const ItemText& items;
  int count;
  const Colours& colours;
  const ItemIsAlternate& alternate;
  Area inner;
  int rows;
  int highlighted;
  int first_shown;
  std::string search;
};

PickList open_list(Window* window, const ItemText& items, int count, const Colours& colours,
                   std::uint16_t current_choice, int first_shown, const ItemIsAlternate& alternate) {
  const Area inner = inner_area(window);
  PickList list{window, items, count, colours, alternate, inner, inner.bottom - inner.top + 1, 1, first_shown, {}};
  // A choice outside 1..count, such as 0, leaves the highlight on item 1.
  if (current_choice >= 1 && current_choice <= count) list.highlighted = current_choice;
  return list;
}

// The first row at which the list's end just fills the window: 20 items in 8 rows give 13. A list
// shorter than the window gives 1.
int last_first_shown(const PickList& list) { return std::max(1, list.count - list.rows + 1); }

// Brings the first row into range, then shifts it just far enough to show the highlight. With 8
// rows, first_shown 1 and highlight 10, it becomes 10 - 8 + 1 = 3.
void keep_highlight_shown(PickList& list) {
  list.first_shown = std::clamp(list.first_shown, 1, last_first_shown(list));
  if (list.highlighted < list.first_shown) list.first_shown = list.highlighted;
  if (list.highlighted > list.first_shown + list.rows - 1) list.first_shown = list.highlighted - list.rows + 1;
}

bool scroll_bar_shown(const PickList& list) {
  const PickSettings& settings = pick_settings();
  return settings.mouse && settings.scroll_bar && has_frame(list.window) && list.count > list.rows;
}

unsigned char item_attribute(const PickList& list, int item) {
  const bool alternate = list.alternate && list.alternate(item);
  if (item == list.highlighted) return alternate ? list.colours.alternate_highlight : list.colours.highlight;
  return alternate ? list.colours.alternate : list.colours.window;
}

void draw_items(const PickList& list) {
  const auto width = static_cast<std::size_t>(list.inner.right - list.inner.left + 1);
  for (int row = 1; row <= list.rows; ++row) {
    const int item = list.first_shown + row - 1;
    std::string text;
    unsigned char attribute = list.colours.window;
    if (item <= list.count) {
      text = list.items(item);
      attribute = item_attribute(list, item);
    }
    // Cuts a long item at the window's edge and pads a short one, so the attribute covers the row
    // and nothing of an earlier item remains. Rows after the last item come out blank.
    text.resize(width, ' ');
    write_to_window(list.window, text, row, 1, attribute);
  }
}

// The rows of the bar's track between its two arrows.
int track_top(const PickList& list) { return list.inner.top + 1; }
// The arrows take a row each, so 8 rows leave 6. The result can be 0 or less, which is why callers
// test it before use.
int track_length(const PickList& list) { return list.rows - 2; }

void draw_scroll_bar(const PickList& list) {
  if (!has_frame(list.window)) return;
  const int column = outer_area(list.window).right;
  const unsigned char attribute = list.colours.frame;
  if (!scroll_bar_shown(list)) {
    // Redraws the plain side line, so that a bar from an earlier draw does not stay.
    for (int row = list.inner.top; row <= list.inner.bottom; ++row) {
      put_window_cell(list.window, column, row, FRAME_VERTICAL, attribute);
    }
    return;
  }
  put_window_cell(list.window, column, list.inner.top, BAR_UP, attribute);
  put_window_cell(list.window, column, list.inner.bottom, BAR_DOWN, attribute);
  if (track_length(list) < 1) return;
  // Maps items 1..count onto steps 0..track_length - 1. With 21 items and a track of 6, item 1
  // gives 0, item 11 gives 10 * 5 / 20 = 2 and item 21 gives 5, the last step.
  const int thumb = (list.highlighted - 1) * (track_length(list) - 1) / (list.count - 1);
  for (int step = 0; step < track_length(list); ++step) {
    put_window_cell(list.window, column, track_top(list) + step, step == thumb ? BAR_THUMB : BAR_TRACK,
                    attribute);
  }
}

// The search text over the bottom frame line, which comes back as it shrinks.
void draw_search(const PickList& list) {
  if (!has_frame(list.window)) return;
  const Area outer = outer_area(list.window);
  // The cells between the corners; a longer search text is cut on the screen but still matches in
  // full.
  const auto room = static_cast<std::size_t>(outer.right - outer.left - 1);
  for (int column = outer.left + 1; column < outer.right; ++column) {
    const std::size_t index = static_cast<std::size_t>(column - outer.left - 1);
    if (index < list.search.size() && index < room) {
      put_window_cell(list.window, column, outer.bottom, static_cast<unsigned char>(list.search[index]),
                      list.colours.header);
    } else {
      put_window_cell(list.window, column, outer.bottom, FRAME_HORIZONTAL, list.colours.frame);
    }
  }
}

void draw(const PickList& list) {
  draw_items(list);
  draw_scroll_bar(list);
  draw_search(list);
}

// Clamping lets callers pass highlighted - 1 or + 1 without testing the ends; the highlight stops
// there and does not wrap. It needs a count of at least 1, which pick_in_window checks before a
// pick runs.
void move_to(PickList& list, int item) {
  list.highlighted = std::clamp(item, 1, list.count);
  keep_highlight_shown(list);
}

// Shifts the rows and the highlight by the same amount, so the highlight keeps its place in the
// window until an end is reached. With 20 items, 8 rows, first_shown 1 and highlight 3, paging
// down gives 9 and 11, then 13 and 19.
void move_page(PickList& list, int direction) {
  list.first_shown = std::clamp(list.first_shown + direction * list.rows, 1, last_first_shown(list));
  move_to(list, list.highlighted + direction * list.rows);
}

bool starts_with_folded(std::string_view text, std::string_view search) {
  // Leading blanks of an item do not count. In an item of blanks only, the search gives npos,
  // which min turns into the size, so that remove_prefix stays within the text.
  const std::size_t start = std::min(text.find_first_not_of(' '), text.size());
  text.remove_prefix(start);
  if (text.size() < search.size()) return false;
  for (std::size_t i = 0; i < search.size(); ++i) {
    if (dos::fold_upper(static_cast<unsigned char>(text[i])) != dos::fold_upper(static_cast<unsigned char>(search[i]))) {
      return false;
    }
  }
  return true;
}

// Starts at the highlighted item itself, so a further letter can keep it, and wraps round: with 5
// items and the highlight on 4 the order is 4, 5, 1, 2, 3. Without a match the highlight stays and
// the text is dropped, so the next letter begins a new search.
void search_for(PickList& list, unsigned char ch) {
  if (list.search.size() >= SEARCH_LIMIT) return;
  const std::string wanted = list.search + static_cast<char>(ch);
  for (int step = 0; step < list.count; ++step) {
    const int item = (list.highlighted - 1 + step) % list.count + 1;
    if (starts_with_folded(list.items(item), wanted)) {
      list.search = wanted;
      move_to(list, item);
      return;
    }
  }
  list.search.clear();
}

enum class PickEnd { Open, Selected, Cancelled };

// The bar lies on the frame, outside the inner area, and so is tested before clicks there are
// turned away. Clicking an item highlights it; clicking the highlighted one selects it.
PickEnd click(PickList& list, int column, int row) {
  if (scroll_bar_shown(list) && column == outer_area(list.window).right && row >= list.inner.top &&
      row <= list.inner.bottom) {
    if (row == list.inner.top) {
      move_to(list, list.highlighted - 1);
    } else if (row == list.inner.bottom) {
      move_to(list, list.highlighted + 1);
    } else if (track_length(list) > 1) {
      // Reverses the thumb's mapping: with 21 items and a track of 6, the third track row gives 1
      // + 2 * 20 / 5 = 9 and the last gives 21. A track of one row would divide by zero, hence the
      // test above.
      move_to(list, 1 + (row - track_top(list)) * (list.count - 1) / (track_length(list) - 1));
    }
    return PickEnd::Open;
  }
  if (column < list.inner.left || column > list.inner.right || row < list.inner.top || row > list.inner.bottom) {
    return PickEnd::Open;
  }
  const int item = list.first_shown + row - list.inner.top;
  if (item > list.count) return PickEnd::Open;
  if (item == list.highlighted) return PickEnd::Selected;
  move_to(list, item);
  return PickEnd::Open;
}

PickEnd control_key(PickList& list, unsigned char ch) {
  switch (ch) {
    case CTRL_E: case CTRL_W: move_to(list, list.highlighted - 1); break;
    case CTRL_X: case CTRL_Z: move_to(list, list.highlighted + 1); break;
    case CTRL_R: move_page(list, -1); break;
    case CTRL_C: move_page(list, 1); break;
    // Printable characters also end up here when letter search is off, and do nothing.
    default: break;
  }
  return PickEnd::Open;
}

// The key after Ctrl-Q: R goes to the first item, C to the last; any other
// key counts on its own.
bool quick_move(PickList& list, const InputEvent& event) {
  if (event.kind != KeyKind::Char) return false;
  // Folding accepts the plain letter in either case; the control byte is compared as well, for a
  // user who still holds Ctrl.
  const unsigned char ch = dos::fold_upper(event.ch);
  if (ch == 'R' || ch == CTRL_R) {
    move_to(list, 1);
    return true;
  }
  if (ch == 'C' || ch == CTRL_C) {
    move_to(list, list.count);
    return true;
  }
  return false;
}

PickEnd handle(PickList& list, const InputEvent& event) {
  const bool mouse = pick_settings().mouse;
  switch (event.kind) {
    case KeyKind::Enter: return PickEnd::Selected;
    case KeyKind::Esc: return PickEnd::Cancelled;
    case KeyKind::Up: move_to(list, list.highlighted - 1); break;
    case KeyKind::Down: move_to(list, list.highlighted + 1); break;
    case KeyKind::PageUp: move_page(list, -1); break;
    case KeyKind::PageDown: move_page(list, 1); break;
    case KeyKind::Home: move_to(list, 1); break;
    case KeyKind::End: move_to(list, list.count); break;
    case KeyKind::MouseLeft: return mouse ? click(list, event.column, event.row) : PickEnd::Open;
    case KeyKind::MouseRight: return mouse ? PickEnd::Cancelled : PickEnd::Open;
    case KeyKind::Char: return control_key(list, event.ch);
    default: break;
  }
  return PickEnd::Open;
}

bool is_search_character(const InputEvent& event) {
  return pick_settings().letter_search && event.kind == KeyKind::Char && event.ch >= ' ';
}

bool run_pick(PickList& list) {
  bool quick_move_pending = false;
  PickEnd end = PickEnd::Open;
  while (end == PickEnd::Open) {
    draw(list);
    refresh_screen();
    InputEvent event;
    input().next(event, -1);
    // Goes back to redraw before anything is reset, so the search text and a pending Ctrl-Q
    // survive a resize.
    if (event.kind == KeyKind::Resize) continue;
    // After Ctrl-Q a printable key must get through to quick_move; otherwise R would be searched
    // for.
    if (is_search_character(event) && !quick_move_pending) {
      search_for(list, event.ch);
      continue;
    }
    list.search.clear();
    if (quick_move_pending) {
      quick_move_pending = false;
      if (quick_move(list, event)) continue;
    }
    if (event.kind == KeyKind::Char && event.ch == CTRL_Q) {
      quick_move_pending = true;
      continue;
    }
    end = handle(list, event);
  }
  // Puts the bottom frame line back, for a window that stays on the screen after the pick.
  list.search.clear();
  draw(list);
  refresh_screen();
  return end == PickEnd::Selected;
}

// The corners of a menu window whose inner area has one row per item.
int fitted_bottom(int y1, int y2, int count, bool framed) {
  // A frame adds two rows, but only where the area has at least three. With y1 5, y2 20 and 4
  // items a framed window ends at 5 + 3 + 2 = 10; 30 items stop at 20.
  const int frame_rows = framed && y2 - y1 + 1 >= 3 ? 2 : 0;
  return std::min(y2, y1 + std::max(count, 1) - 1 + frame_rows);
}

}  // namespace

PickSettings& pick_settings() {
  static PickSettings settings;
  return settings;
}

// False means that no window could be made. A cancelled pick returns true as well, and
// pick_selected tells the difference.
bool menu_pick(const ItemText& items, int count, int x1, int y1, int x2, int y2, bool framed,
               const Colours& colours, std::string_view header, std::uint16_t& current_choice) {
  const WindowStyle style{framed, true, false, colours.window, colours.frame, colours.header};
  Window* window = make_window(x1, y1, x2, fitted_bottom(y1, y2, count, framed), style, header);
  if (window == nullptr) return false;
  show_window(window);
  int first_shown = 1;
  pick_in_window(window, items, count, colours, current_choice, first_shown);
  // Names no window, so this relies on the menu's own still being on top when the pick ends.
  erase_top_window();
  release_window(window);
  return true;
}

// Writes back the adjusted first row, so that a later pick given the same values starts with the
// same rows shown. An empty list is accepted and draws blank rows.
void fill_pick_window(Window* window, const ItemText& items, int count, const Colours& colours,
                      std::uint16_t current_choice, int& first_shown, const ItemIsAlternate& alternate) {
  if (window == nullptr) return;
  PickList list = open_list(window, items, count, colours, current_choice, first_shown, alternate);
  keep_highlight_shown(list);
  draw(list);
  first_shown = list.first_shown;
}

// Returns false for a window that is not shown. An empty list gives true at once, without reading
// a key and with both positions unchanged.
bool pick_in_window(Window* window, const ItemText& items, int count, const Colours& colours,
                    std::uint16_t& current_choice, int& first_shown, const ItemIsAlternate& alternate) {
  last_pick_selected = false;
  if (!window_shown(window)) return false;
  if (count < 1) return true;
  PickList list = open_list(window, items, count, colours, current_choice, first_shown, alternate);
  keep_highlight_shown(list);
  last_pick_selected = run_pick(list);
  // Written back after Esc too, so a caller must ask pick_selected before acting on the choice.
  current_choice = static_cast<std::uint16_t>(list.highlighted);
  first_shown = list.first_shown;
  return true;
}

bool pick_selected() { return last_pick_selected; }

}  // namespace kit
