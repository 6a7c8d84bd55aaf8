#pragma once
#include <string_view>

// The 80 x 25 text screen as code-page-437 cells with PC attributes. The kit
// draws only into this model; the terminal shows it (terminal_ui.h), so that
// everything above it is tested without a terminal.
namespace kit {

constexpr int SCREEN_COLUMNS = 80;
constexpr int SCREEN_ROWS = 25;

struct Cell {
  unsigned char ch = ' ';
  unsigned char attribute = 0x07;
};

struct Screen {
  Cell cells[SCREEN_ROWS][SCREEN_COLUMNS];
  int cursor_column = 1;  // 1-based
  int cursor_row = 1;
  bool cursor_visible = false;  // shown only while a field is being edited

  // 1-based column and row; positions off the screen are ignored on writes.
  Cell& at(int column, int row) { return cells[row - 1][column - 1]; }
  const Cell& at(int column, int row) const { return cells[row - 1][column - 1]; }
  void put(int column, int row, unsigned char ch, unsigned char attribute);
  void put_text(int column, int row, std::string_view cp437, unsigned char attribute);
  // The text of one row, for tests; valid until the next call for that row.
  std::string_view row_text(int row) const;

 private:
  mutable char row_text_[SCREEN_ROWS][SCREEN_COLUMNS] = {};
};

Screen& screen();

}  // namespace kit
