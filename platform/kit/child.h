#pragma once
#include <string>
#include <vector>

// Running a child program directly, with its arguments (no command
// interpreter between: nothing in an argument is expanded or run).
namespace kit {

// Runs the child with its standard output in the file stdout_path (created or
// emptied); its other output and its keys are the terminal's. Returns its
// exit status, or -1 when it could not be started.
int run_command(const std::vector<std::string>& argv, const std::string& stdout_path);

// Runs the child on a pseudo-terminal the size of the region and draws what
// it writes into the region (1-based screen columns and rows) in attribute,
// passing the user's keys to it. A region with left > right, top > bottom or
// a 0 left column or top row gives 99 and runs nothing.
int run_in_region(const std::vector<std::string>& argv, int left, int top, int right, int bottom,
                  unsigned char attribute);

// Draws child output into a region by the console rules (BEL ignored, BS,
// TAB to multiples of 8 from the region's left edge, LF scrolling at the
// bottom, CR, wrapping). The cursor is kept in the screen model.
struct Region {
  int left, top, right, bottom;
  unsigned char attribute;
};
void draw_in_region(const Region& region, const std::string& cp437);

}  // namespace kit
