#pragma once
#include <optional>

// The four lines of the link as they stand: the PC's data and clock (D0 and
// D1 of the data register) and the handheld's data and clock (the status
// lines Select and Paper End).
namespace portcheck {

struct LinkLines {
  bool pc_data = false;
  bool pc_clock = false;
  bool handheld_data = false;
  bool handheld_clock = false;
  bool operator==(const LinkLines&) const = default;
};

class LineProbe {
 public:
  virtual ~LineProbe() = default;
  // The present levels, or nothing while there is nothing to read (a cable
  // file that no end has made yet).
  virtual std::optional<LinkLines> read_lines() = 0;
};

}  // namespace portcheck
