#pragma once
#include <string_view>

#include "platform/kit/area.h"

// Text drawn into an area of the screen model the way the PC console draws
// it: BEL is ignored; BS moves one column left (not past the left edge) and
// blanks that cell; TAB writes blanks up to the next multiple of 8 columns
// counted from the area's left edge; LF moves one row down, scrolling the area
// up at its bottom row; CR returns to the left edge; any other character is
// written and the cursor moves right, to the next row after the right edge.
namespace kit {

struct Teletype {
  Area area;
  unsigned char attribute = 0x07;
  int column = 1;  // the cursor, 1-based within the area
  int row = 1;
};

void teletype_write(Teletype& teletype, std::string_view cp437);
// Moves the area's rows up by one; the bottom row becomes blank in attribute.
void scroll_area_up(const Area& area, unsigned char attribute);

}  // namespace kit
