#pragma once

// A rectangle of the screen: its corners as 1-based screen positions, both
// included.
namespace kit {

struct Area {
  int left = 0, top = 0, right = 0, bottom = 0;
};

}  // namespace kit
