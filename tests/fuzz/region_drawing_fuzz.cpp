// A child's output drawn into a region of the screen model, as QXMENU draws
// QX's console output in its output window. Input: the region's corners
// (it may reach past the screen's right and bottom edges), the screen cursor's place, the
// attribute, the size of the pieces the output arrives in; then the bytes
// the child writes (UTF-8, control characters, terminal sequences).
//
// Nothing outside the region changes, the cursor ends inside the region,
// and the text drawn does not depend on how the output was cut into reads.
#include <string>
#include <string_view>

#include "platform/kit/child.h"
#include "platform/kit/child_output.h"
#include "platform/kit/screen.h"
#include "tests/support/fatal_check.h"

namespace {

using test_support::check;

// Every cell different from its neighbours, in an attribute no drawing uses.
void fill_screen() {
  kit::Screen& s = kit::screen();
  for (int row = 1; row <= kit::SCREEN_ROWS; ++row) {
    for (int column = 1; column <= kit::SCREEN_COLUMNS; ++column) {
      s.put(column, row, static_cast<unsigned char>('!' + (row * 7 + column) % 90), 0x99);
    }
  }
}

bool inside(const kit::Region& region, int column, int row) {
  return column >= region.left && column <= region.right && row >= region.top && row <= region.bottom;
}

std::string decoded(std::string_view bytes, std::size_t piece) {
  kit::ChildOutputDecoder decoder;
  std::string text;
  for (std::size_t at = 0; at < bytes.size(); at += piece) text += decoder.feed(bytes.substr(at, piece));
  return text + decoder.finish();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size < 8) return 0;
  kit::Region region{};
  // A region starts on the screen, as QXMENU's do, and may reach past its
  // right or bottom edge.
  region.left = 1 + data[0] % kit::SCREEN_COLUMNS;
  region.top = 1 + data[1] % kit::SCREEN_ROWS;
  region.right = region.left + data[2] % 85;
  region.bottom = region.top + data[3] % 28;
  region.attribute = data[6] == 0x99 ? 0x07 : data[6];
  const std::size_t piece = 1 + data[7] % 64;
  const std::string_view output(reinterpret_cast<const char*>(data + 8), size - 8);

  fill_screen();
  kit::Screen& s = kit::screen();
  s.cursor_column = 1 + data[4] % kit::SCREEN_COLUMNS;
  s.cursor_row = 1 + data[5] % kit::SCREEN_ROWS;
  const kit::Screen before = s;

  kit::ChildOutputDecoder decoder;
  std::string drawn;
  for (std::size_t at = 0; at < output.size(); at += piece) {
    const std::string text = decoder.feed(output.substr(at, piece));
    drawn += text;
    kit::draw_in_region(region, text);
  }
  const std::string rest = decoder.finish();
  drawn += rest;
  kit::draw_in_region(region, rest);

  check(drawn == decoded(output, output.size() + 1), "output decoded otherwise when it comes in other pieces");
  check(inside(region, s.cursor_column, s.cursor_row), "the cursor left the region");
  for (int row = 1; row <= kit::SCREEN_ROWS; ++row) {
    for (int column = 1; column <= kit::SCREEN_COLUMNS; ++column) {
      if (inside(region, column, row)) continue;
      const kit::Cell& now = s.at(column, row);
      const kit::Cell& was = before.at(column, row);
      check(now.ch == was.ch && now.attribute == was.attribute, "a cell outside the region changed");
    }
  }
  return 0;
}
