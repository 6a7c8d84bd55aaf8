#pragma once
#include <string>
#include <string_view>
#include <vector>

#include "platform/kit/window.h"

// The windows one list makes: each is made and shown here, and when the list
// ends every window is erased and every one it made is released.
namespace qxmenu {

class ListWindows {
 public:
  ListWindows() = default;
  ListWindows(const ListWindows&) = delete;
  ListWindows& operator=(const ListWindows&) = delete;
  ~ListWindows();

  // A framed window in attribute 0x07, cleared when shown; nullptr when it
  // cannot be made.
  kit::Window* show(int x1, int y1, int x2, int y2, bool keep_contents, std::string_view header);
  // Takes the top window away and releases it.
  void close_top();

 private:
  std::vector<kit::Window*> made_;
};

// What a window that waits for a key has in its bottom frame.
constexpr const char* KEY_TEXT = " Press any key ";

constexpr const char* NO_MEMORY_TEXT = "Insufficent Memory Error";

// A line as QXMENU writes it to standard output: into the current window at
// its text cursor, with a line end.
void write_line(const std::string& cp437);

}  // namespace qxmenu
