#include "platform/kit/window.h"

#include <algorithm>
#include <new>
#include <vector>

#include "platform/kit/screen.h"
#include "platform/kit/teletype.h"
#include "platform/kit/terminal_ui.h"

namespace kit {

// While a window is on the stack, `beneath` holds what the layer below it has
// in the cells it covers. So what any layer holds in a cell lies in the
// `beneath` of the lowest window above that layer covering the cell, or on the
// screen when none covers it. Writing into a covered window and lifting a
// window out of the middle of the stack both follow from that one rule; so
// every shown window keeps its contents, whether or not it was asked to.
struct Window {
  int x1 = 0, y1 = 0, x2 = 0, y2 = 0;
  WindowStyle style;
  std::string header;
  bool framed = false;  // asked for, and the window is at least 3 x 3
  bool shown = false;
  std::vector<Cell> beneath;
  int cursor_column = 1;  // the text cursor, 1-based in the inner area
  int cursor_row = 1;
};

namespace {

constexpr unsigned char FRAME_TOP_LEFT = 0xD5;
constexpr unsigned char FRAME_TOP_RIGHT = 0xB8;
constexpr unsigned char FRAME_BOTTOM_LEFT = 0xD4;
constexpr unsigned char FRAME_BOTTOM_RIGHT = 0xBE;
constexpr unsigned char FRAME_HORIZONTAL = 0xCD;
constexpr unsigned char FRAME_VERTICAL = 0xB3;

std::vector<Window*>& window_stack() {
  static std::vector<Window*> stack;
  return stack;
}

int width(const Window& window) { return window.x2 - window.x1 + 1; }
int height(const Window& window) { return window.y2 - window.y1 + 1; }

bool covers(const Window& window, int column, int row) {
  return column >= window.x1 && column <= window.x2 && row >= window.y1 && row <= window.y2;
}

std::size_t cell_index(const Window& window, int column, int row) {
  return static_cast<std::size_t>((row - window.y1) * width(window) + (column - window.x1));
}

// -1 for a window that is not on the stack.
int stack_position(const Window* window) {
  const auto& stack = window_stack();
  const auto found = std::find(stack.begin(), stack.end(), window);
  return found == stack.end() ? -1 : static_cast<int>(found - stack.begin());
}

// Where the layer at stack position `layer` keeps its cell (column, row); -1
// is the layer under every window.
Cell& layer_cell(int layer, int column, int row) {
  const auto& stack = window_stack();
  for (std::size_t above = static_cast<std::size_t>(layer + 1); above < stack.size(); ++above) {
    Window& window = *stack[above];
    if (covers(window, column, row)) return window.beneath[cell_index(window, column, row)];
  }
  return screen().at(column, row);
}

void sync_screen_cursor() {
  const Window* top = current_window();
  if (top == nullptr) return;
  const Area inner = inner_area(top);
  screen().cursor_column = inner.left + top->cursor_column - 1;
  screen().cursor_row = inner.top + top->cursor_row - 1;
}

// Takes the window out of the stack: the layer below it gets back what it
// held, and the window's own cells are returned.
std::vector<Cell> take_out(Window& window) {
  const int layer = stack_position(&window);
  std::vector<Cell> contents(window.beneath.size());
  for (int row = window.y1; row <= window.y2; ++row) {
    for (int column = window.x1; column <= window.x2; ++column) {
      Cell& held = layer_cell(layer, column, row);
      const std::size_t index = cell_index(window, column, row);
      contents[index] = held;
      held = window.beneath[index];
    }
  }
  auto& stack = window_stack();
  stack.erase(stack.begin() + layer);
  window.beneath.clear();
  window.beneath.shrink_to_fit();
  window.shown = false;
  return contents;
}

void save_beneath(Window& window) {
  window.beneath.resize(static_cast<std::size_t>(width(window) * height(window)));
  for (int row = window.y1; row <= window.y2; ++row) {
    for (int column = window.x1; column <= window.x2; ++column) {
      window.beneath[cell_index(window, column, row)] = screen().at(column, row);
    }
  }
}

void draw_frame(const Window& window) {
  Screen& s = screen();
  const unsigned char attribute = window.style.frame_attribute;
  for (int column = window.x1 + 1; column < window.x2; ++column) {
    s.put(column, window.y1, FRAME_HORIZONTAL, attribute);
    s.put(column, window.y2, FRAME_HORIZONTAL, attribute);
  }
  for (int row = window.y1 + 1; row < window.y2; ++row) {
    s.put(window.x1, row, FRAME_VERTICAL, attribute);
    s.put(window.x2, row, FRAME_VERTICAL, attribute);
  }
  s.put(window.x1, window.y1, FRAME_TOP_LEFT, attribute);
  s.put(window.x2, window.y1, FRAME_TOP_RIGHT, attribute);
  s.put(window.x1, window.y2, FRAME_BOTTOM_LEFT, attribute);
  s.put(window.x2, window.y2, FRAME_BOTTOM_RIGHT, attribute);

  const std::string_view header =
      std::string_view(window.header).substr(0, static_cast<std::size_t>(width(window) - 2));
  const int start = window.x1 + (width(window) - static_cast<int>(header.size())) / 2;
  s.put_text(start, window.y1, header, window.style.header_attribute);
}

void clear_area(const Area& area, unsigned char attribute) {
  for (int row = area.top; row <= area.bottom; ++row) {
    for (int column = area.left; column <= area.right; ++column) screen().put(column, row, ' ', attribute);
  }
}

// Writes into the inner area of the layer at stack position `layer` (-1 and
// the whole screen when there is no window), cut at the area's right edge.
void write_into_layer(int layer, const Area& area, std::string_view cp437, int row, int column,
                      unsigned char attribute) {
  const int screen_row = area.top + row - 1;
  if (screen_row < area.top || screen_row > area.bottom) return;
  int screen_column = area.left + column - 1;
  for (char ch : cp437) {
    if (screen_column > area.right) break;
    if (screen_column >= area.left) {
      layer_cell(layer, screen_column, screen_row) = Cell{static_cast<unsigned char>(ch), attribute};
    }
    ++screen_column;
  }
}

}  // namespace

Window* make_window(int x1, int y1, int x2, int y2, const WindowStyle& style, std::string_view header) {
  if (x1 < 1 || y1 < 1 || x2 > SCREEN_COLUMNS || y2 > SCREEN_ROWS || x1 > x2 || y1 > y2) return nullptr;
  Window* window = new (std::nothrow) Window;
  if (window == nullptr) return nullptr;
  window->x1 = x1;
  window->y1 = y1;
  window->x2 = x2;
  window->y2 = y2;
  window->style = style;
  window->header = std::string(header);
  window->framed = style.framed && width(*window) >= 3 && height(*window) >= 3;
  return window;
}

bool show_window(Window* window) {
  if (window == nullptr || window->shown) return false;
  save_beneath(*window);
  window_stack().push_back(window);
  window->shown = true;
  if (window->framed) draw_frame(*window);
  if (window->style.clear_when_shown) clear_area(inner_area(window), window->style.window_attribute);
  window->cursor_column = 1;
  window->cursor_row = 1;
  sync_screen_cursor();
  // A window is often shown just before a child runs for a while.
  refresh_screen();
  return true;
}

bool activate_window(Window* window) {
  if (window == nullptr || !window->shown) return false;
  if (window == current_window()) return true;
  const std::vector<Cell> contents = take_out(*window);
  save_beneath(*window);
  window_stack().push_back(window);
  window->shown = true;
  for (int row = window->y1; row <= window->y2; ++row) {
    for (int column = window->x1; column <= window->x2; ++column) {
      screen().at(column, row) = contents[cell_index(*window, column, row)];
    }
  }
  sync_screen_cursor();
  return true;
}

Window* erase_top_window() {
  Window* top = current_window();
  if (top == nullptr) return nullptr;
  take_out(*top);
  sync_screen_cursor();
  return top;
}

void release_window(Window* window) {
  if (window == nullptr) return;
  if (window->shown) {
    take_out(*window);
    sync_screen_cursor();
  }
  delete window;
}

Window* current_window() {
  const auto& stack = window_stack();
  return stack.empty() ? nullptr : stack.back();
}

void write_in_window(std::string_view cp437, int row, int column, unsigned char attribute) {
  const Window* window = current_window();
  write_into_layer(stack_position(window), inner_area(window), cp437, row, column, attribute);
}

void write_to_window(Window* window, std::string_view cp437, int row, int column, unsigned char attribute) {
  if (window == nullptr || !window->shown) return;
  write_into_layer(stack_position(window), inner_area(window), cp437, row, column, attribute);
}

void window_output(std::string_view cp437) {
  Window* window = current_window();
  Screen& s = screen();
  const Area area = inner_area(window);
  // Without a window the area is the whole screen and its cursor the screen's.
  Teletype teletype{area, window_style(window).window_attribute,
                    window != nullptr ? window->cursor_column : s.cursor_column,
                    window != nullptr ? window->cursor_row : s.cursor_row};
  teletype_write(teletype, cp437);
  if (window != nullptr) {
    window->cursor_column = teletype.column;
    window->cursor_row = teletype.row;
  }
  s.cursor_column = area.left + teletype.column - 1;
  s.cursor_row = area.top + teletype.row - 1;
  refresh_screen();
}

Area outer_area(const Window* window) {
  if (window == nullptr) return Area{1, 1, SCREEN_COLUMNS, SCREEN_ROWS};
  return Area{window->x1, window->y1, window->x2, window->y2};
}

bool has_frame(const Window* window) { return window != nullptr && window->framed; }

bool window_shown(const Window* window) { return window != nullptr && window->shown; }

WindowStyle window_style(const Window* window) { return window == nullptr ? WindowStyle{} : window->style; }

void put_window_cell(Window* window, int column, int row, unsigned char ch, unsigned char attribute) {
  if (window == nullptr || !window->shown || !covers(*window, column, row)) return;
  layer_cell(stack_position(window), column, row) = Cell{ch, attribute};
}

Area inner_area(const Window* window) {
  if (window == nullptr) return Area{1, 1, SCREEN_COLUMNS, SCREEN_ROWS};
  if (!window->framed) return Area{window->x1, window->y1, window->x2, window->y2};
  return Area{window->x1 + 1, window->y1 + 1, window->x2 - 1, window->y2 - 1};
}

}  // namespace kit
