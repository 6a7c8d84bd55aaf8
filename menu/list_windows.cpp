/*
 * Tracks the windows of one list in made_, so that each is released once, by close_top or by the
 * destructor.
 */
#include "menu/list_windows.h"

#include <algorithm>

namespace qxmenu {
namespace {

constexpr unsigned char LIST_ATTRIBUTE = 0x07;

}  // namespace

kit::Window* ListWindows::show(int x1, int y1, int x2, int y2, bool keep_contents, std::string_view header) {
  const kit::WindowStyle style{true, true, keep_contents, LIST_ATTRIBUTE, LIST_ATTRIBUTE, LIST_ATTRIBUTE};
  kit::Window* window = kit::make_window(x1, y1, x2, y2, style, header);
  if (window == nullptr) return nullptr;
  // Recorded before it is shown, so that the destructor still releases a window that could not be
  // shown.
  made_.push_back(window);
  if (!kit::show_window(window)) return nullptr;
  return window;
}

void ListWindows::close_top() {
  kit::Window* top = kit::erase_top_window();
  const auto found = std::find(made_.begin(), made_.end(), top);
  if (found == made_.end()) return;
  // Leaves made_ before the release, or the destructor would release it a second time.
  made_.erase(found);
  kit::release_window(top);
}

void write_line(const std::string& cp437) { kit::window_output(cp437 + "\r\n"); }

ListWindows::~ListWindows() {
  while (kit::erase_top_window() != nullptr) {
  }
  for (kit::Window* window : made_) kit::release_window(window);
}

}  // namespace qxmenu
