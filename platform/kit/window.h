#pragma once
#include <string>
#include <string_view>

#include "platform/kit/area.h"

// Text windows stacked over the screen. Corners are absolute 1-based screen
// positions and include the frame.
namespace kit {

struct Window;  // made by make_window, freed by release_window

struct WindowStyle {
  bool framed = true;
  bool clear_when_shown = true;
  bool keep_contents = false;
  unsigned char window_attribute = 0x07;
  unsigned char frame_attribute = 0x07;
  unsigned char header_attribute = 0x07;
};

// nullptr when the window cannot be had.
Window* make_window(int x1, int y1, int x2, int y2, const WindowStyle& style, std::string_view header);
bool show_window(Window* window);
bool activate_window(Window* window);
Window* erase_top_window();  // nullptr when the stack is empty
void release_window(Window* window);
Window* current_window();

void write_in_window(std::string_view cp437, int row, int column, unsigned char attribute);
void write_to_window(Window* window, std::string_view cp437, int row, int column, unsigned char attribute);
// What the program writes to standard output: into the current window's inner
// area at its text cursor, wrapping and scrolling; without a window, at the
// screen's cursor.
void window_output(std::string_view cp437);

// The inner area of a window.
Area inner_area(const Window* window);
// The corners with the frame, whether a frame is drawn, and the style the
// window was made with (the whole screen and the default style for nullptr).
Area outer_area(const Window* window);
bool has_frame(const Window* window);
bool window_shown(const Window* window);  // on the stack, between show and erase
WindowStyle window_style(const Window* window);
// One cell anywhere inside the window's corners, its frame included, into the
// window even when others cover it (the scroll bar, the search text).
void put_window_cell(Window* window, int column, int row, unsigned char ch, unsigned char attribute);

}  // namespace kit
