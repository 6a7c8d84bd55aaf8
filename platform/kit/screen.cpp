/*
 * Keeps the one screen model that is drawn into; text goes cell by cell through put, so a string
 * crossing the right edge is cut, not wrapped.
 */
#include "platform/kit/screen.h"

namespace kit {

namespace {

bool on_screen(int column, int row) {
  return column >= 1 && column <= SCREEN_COLUMNS && row >= 1 && row <= SCREEN_ROWS;
}

}  // namespace

void Screen::put(int column, int row, unsigned char ch, unsigned char attribute) {
  if (!on_screen(column, row)) return;
  at(column, row) = Cell{ch, attribute};
}

void Screen::put_text(int column, int row, std::string_view cp437, unsigned char attribute) {
  for (char ch : cp437) put(column++, row, static_cast<unsigned char>(ch), attribute);
}

std::string_view Screen::row_text(int row) const {
  if (row < 1 || row > SCREEN_ROWS) return {};
  // Each row has its own buffer, so views of different rows can be held side by side.
  char* text = row_text_[row - 1];
  for (int column = 0; column < SCREEN_COLUMNS; ++column) {
    text[column] = static_cast<char>(cells[row - 1][column].ch);
  }
  return {text, SCREEN_COLUMNS};
}

Screen& screen() {
  static Screen the_screen;
  return the_screen;
}

}  // namespace kit
