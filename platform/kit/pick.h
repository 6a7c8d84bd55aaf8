#pragma once
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>

#include "platform/kit/window.h"

// Pick lists: one item per row, a highlight moved by keys, letter search and
// the mouse.
namespace kit {

struct Colours {
  unsigned char window = 0x07;
  unsigned char frame = 0x07;
  unsigned char header = 0x0F;
  unsigned char highlight = 0x70;
  unsigned char alternate = 0x0F;
  unsigned char alternate_highlight = 0x78;
};

// Item texts from 1 to the count.
using ItemText = std::function<std::string(int item)>;
// Which items show in the alternate colours (the directory picker's
// directories); an empty function means none.
using ItemIsAlternate = std::function<bool(int item)>;

struct PickSettings {
  bool mouse = false;
  bool scroll_bar = false;
  bool letter_search = false;
  bool directory_details = false;
};
PickSettings& pick_settings();

// Opens its own window (its bottom row lowered to fit the items), lets the
// user pick, erases and releases it; false only when the window cannot be had.
bool menu_pick(const ItemText& items, int count, int x1, int y1, int x2, int y2, bool framed,
               const Colours& colours, std::string_view header, std::uint16_t& current_choice);
// The highlight starts on current_choice (item 1 when that is 0 or above the
// count); first_shown is the item on the window's first row, moved so that the
// highlight shows. pick_in_window leaves in current_choice the item that was
// highlighted at the end and is false only when the window is not shown.
void fill_pick_window(Window* window, const ItemText& items, int count, const Colours& colours,
                      std::uint16_t current_choice, int& first_shown,
                      const ItemIsAlternate& alternate = {});
bool pick_in_window(Window* window, const ItemText& items, int count, const Colours& colours,
                    std::uint16_t& current_choice, int& first_shown,
                    const ItemIsAlternate& alternate = {});
// How the last pick ended: selected (Enter, a click on the highlighted item).
bool pick_selected();

}  // namespace kit
