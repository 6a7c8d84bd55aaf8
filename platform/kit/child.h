#pragma once
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/kit/input.h"

// Running a child program directly, with its arguments (no command
// interpreter between: nothing in an argument is expanded or run).
namespace kit {

// What the parent is told while a command runs, so that it can show the
// child's progress: the bytes added to the output file and those written to
// standard error, as they come, and each key the user pressed.
struct CommandWatch {
  std::function<void(std::string_view bytes)> output;
  std::function<void(std::string_view bytes)> errors;
  std::function<void(const InputEvent& key)> key;
};

// Runs the child with its standard output in the file stdout_path (created or
// emptied) and its standard error in a pipe to the parent; the user's keys
// reach it as terminal bytes on its standard input, a pipe too. Returns its
// exit status, or -1 when it could not be started.
int run_command(const std::vector<std::string>& argv, const std::string& stdout_path,
                const CommandWatch& watch = {});

// A part of the screen (1-based columns and rows) and the attribute that
// child output is drawn in there.
struct Region {
  int left, top, right, bottom;
  unsigned char attribute;
};

// Runs the child on a pseudo-terminal the size of the region and draws what
// it writes into the region, passing the user's keys to it. A region with
// left > right, top > bottom or a 0 left column or top row gives 99 and runs
// nothing.
int run_in_region(const std::vector<std::string>& argv, const Region& region);

// Draws child output into a region by the console rules (BEL ignored, BS,
// TAB to multiples of 8 from the region's left edge, LF scrolling at the
// bottom, CR, wrapping). The cursor is kept in the screen model.
void draw_in_region(const Region& region, const std::string& cp437);

}  // namespace kit
