#include "platform/kit/teletype.h"

#include <algorithm>

#include "platform/kit/screen.h"

namespace kit {

namespace {

int area_width(const Area& area) { return area.right - area.left + 1; }
int area_height(const Area& area) { return area.bottom - area.top + 1; }

void line_feed(Teletype& teletype) {
  if (teletype.row < area_height(teletype.area)) {
    ++teletype.row;
  } else {
    scroll_area_up(teletype.area, teletype.attribute);
  }
}

void write_visible(Teletype& teletype, unsigned char ch) {
  screen().put(teletype.area.left + teletype.column - 1, teletype.area.top + teletype.row - 1, ch,
               teletype.attribute);
  if (teletype.column < area_width(teletype.area)) {
    ++teletype.column;
  } else {
    teletype.column = 1;
    line_feed(teletype);
  }
}

void backspace(Teletype& teletype) {
  if (teletype.column > 1) --teletype.column;
  screen().put(teletype.area.left + teletype.column - 1, teletype.area.top + teletype.row - 1, ' ',
               teletype.attribute);
}

void tab(Teletype& teletype) {
  // A wrap to the next row lands on column 1, itself a tab stop.
  do {
    write_visible(teletype, ' ');
  } while ((teletype.column - 1) % 8 != 0);
}

void put_one(Teletype& teletype, unsigned char ch) {
  switch (ch) {
    case 7: break;
    case 8: backspace(teletype); break;
    case 9: tab(teletype); break;
    case 10: line_feed(teletype); break;
    case 13: teletype.column = 1; break;
    default: write_visible(teletype, ch); break;
  }
}

// A cursor left outside the area (an area that shrank, a caller's guess)
// starts again from its nearest corner rather than writing off the area.
void keep_cursor_inside(Teletype& teletype) {
  if (teletype.column < 1) teletype.column = 1;
  if (teletype.column > area_width(teletype.area)) teletype.column = area_width(teletype.area);
  if (teletype.row < 1) teletype.row = 1;
  if (teletype.row > area_height(teletype.area)) teletype.row = area_height(teletype.area);
}

}  // namespace

void teletype_write(Teletype& teletype, std::string_view cp437) {
  if (area_width(teletype.area) < 1 || area_height(teletype.area) < 1) return;
  keep_cursor_inside(teletype);
  for (char ch : cp437) put_one(teletype, static_cast<unsigned char>(ch));
}

void scroll_area_up(const Area& unclipped, unsigned char attribute) {
  const Area area{std::max(unclipped.left, 1), std::max(unclipped.top, 1),
                  std::min(unclipped.right, SCREEN_COLUMNS), std::min(unclipped.bottom, SCREEN_ROWS)};
  // An area wholly off the screen has nothing on it to move or blank.
  if (area.left > area.right || area.top > area.bottom) return;
  Screen& s = screen();
  for (int row = area.top; row < area.bottom; ++row) {
    for (int column = area.left; column <= area.right; ++column) {
      s.put(column, row, s.at(column, row + 1).ch, s.at(column, row + 1).attribute);
    }
  }
  for (int column = area.left; column <= area.right; ++column) s.put(column, area.bottom, ' ', attribute);
}

}  // namespace kit
