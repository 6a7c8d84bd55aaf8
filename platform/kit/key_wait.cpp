/*
 * Puts a notice into a window's bottom frame, then blocks until an event other than a resize
 * arrives. Without a frame, or with a text too long to fit between the corners, only the wait
 * remains.
 */
#include "platform/kit/key_wait.h"

#include "platform/kit/input.h"
#include "platform/kit/input_in_force.h"
#include "platform/kit/terminal_ui.h"

namespace kit {

void wait_for_key(Window* window, std::string_view cp437) {
  const Area outer = outer_area(window);
  const int width = outer.right - outer.left + 1;
  const int length = static_cast<int>(cp437.size());
  if (has_frame(window) && length <= width - 2) {
    const unsigned char attribute = window_style(window).frame_attribute;
    // An outer.left of 10, width 20 and 5 characters give 10 + 7 = 17; the odd cell is left on the
    // right.
    const int first = outer.left + (width - length) / 2;
    for (int i = 0; i < length; ++i) {
      put_window_cell(window, first + i, outer.bottom, static_cast<unsigned char>(cp437[static_cast<std::size_t>(i)]),
                      attribute);
    }
  }
  InputEvent event;
  do {
    refresh_screen();
    input().next(event, -1);
  } while (event.kind == KeyKind::Resize);
}

}  // namespace kit
