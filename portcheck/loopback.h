#pragma once
#include <cstdint>
#include <functional>
#include <ostream>
#include <string>
#include <vector>

#include "platform/port/port.h"

// The self-test with a loopback plug in place of the handheld: the plug joins
// D0 to Select (pins 2 and 13) and D1 to Paper End (pins 3 and 12), so each
// status line must follow the data line it is joined to. The test drives
// both lines through every combination, then measures how fast the port is
// and what link rate that allows.
namespace portcheck {

struct LoopbackResult {
  std::vector<std::string> faults;  // each line that did not follow, and how
  double accesses_per_second = 0;   // one write and one read each
  double round_trips_per_second = 0;  // an edge out and its follow seen
};

// now_ns is the time in nanoseconds; a follow is awaited for follow_ns at most.
LoopbackResult run_loopback(port::Port& port, const std::function<std::uint64_t()>& now_ns, std::ostream& out,
                            std::uint64_t follow_ns = 2'000'000'000);

}  // namespace portcheck
