/*
 * Tests a port whose data lines are wired back to its status lines, then times it. Each
 * combination of D0 and D1 is driven and awaited, and a line that fails to follow ends the run
 * before the timing, with both rates left at 0. The caller's clock must move forward, or the wait
 * for a follow that does not come would not end. Both ways out leave the idle levels on the data
 * lines.
 */
#include "portcheck/loopback.h"

#include <cstdio>

#include "platform/dos/clock.h"
#include "portcheck/report.h"

namespace portcheck {
namespace {

constexpr std::uint8_t SELECT = 0x10;
constexpr std::uint8_t PAPER_END = 0x20;
constexpr int ACCESS_ROUNDS = 20000;
constexpr int ROUND_TRIPS = 2000;

struct Levels {
  int select;
  int paper_end;
};

// The levels become 0 or 1, so they compare directly with the d0 and d1 that were driven.
Levels levels_of(std::uint8_t status) { return {(status & SELECT) != 0, (status & PAPER_END) != 0}; }

// Writes the data lines and waits until the status lines show them, or the
// time runs out; returns the last levels seen.
Levels drive(port::Port& port, int d0, int d1, const std::function<std::uint64_t()>& now_ns,
             std::uint64_t follow_ns) {
  port.write_data(static_cast<std::uint8_t>(d1 << 1 | d0));
  const std::uint64_t deadline = now_ns() + follow_ns;
  for (unsigned round = 0;; ++round) {
    const Levels seen = levels_of(port.read_status());
    // The lines are judged before the time, so the status is read at least once and a match seen
    // after the deadline still counts.
    if ((seen.select == d0 && seen.paper_end == d1) || now_ns() >= deadline) return seen;
    dos::clock().idle(round);
  }
}

std::string per_second(double rate) {
  char text[32];
  std::snprintf(text, sizeof text, "%.0f", rate);
  return text;
}

}  // namespace

LoopbackResult run_loopback(port::Port& port, const std::function<std::uint64_t()>& now_ns, std::ostream& out,
                            std::uint64_t follow_ns) {
  LoopbackResult result;
  bool select_wrong = false;
  bool paper_end_wrong = false;
  for (int d1 = 0; d1 <= 1; ++d1) {
    for (int d0 = 0; d0 <= 1; ++d0) {
      const Levels seen = drive(port, d0, d1, now_ns, follow_ns);
      const bool followed = seen.select == d0 && seen.paper_end == d1;
      // The flags gather over all four combinations, so a line that fails several times is still
      // listed as one fault.
      select_wrong = select_wrong || seen.select != d0;
      paper_end_wrong = paper_end_wrong || seen.paper_end != d1;
      report(out, "Loopback",
             "D0 " + std::to_string(d0) + " D1 " + std::to_string(d1) + " -> Select " + std::to_string(seen.select) +
                 " Paper End " + std::to_string(seen.paper_end) + (followed ? ": followed" : ": NOT followed"));
    }
  }
  if (select_wrong) result.faults.push_back("Select does not follow D0 (pins 2 and 13)");
  if (paper_end_wrong) result.faults.push_back("Paper End does not follow D1 (pins 3 and 12)");
  port.write_data(0x02);  // the idle lines: data low, clock high
  if (!result.faults.empty()) return result;

  std::uint64_t start = now_ns();
  for (int i = 0; i < ACCESS_ROUNDS; ++i) {
    port.write_data(static_cast<std::uint8_t>(0x02 | (i & 1)));
    static_cast<void>(port.read_status());
  }
  std::uint64_t spent = now_ns() - start;
  // A round is two accesses: 40000 of them in 0.1 s make 400000 a second. If the clock shows no
  // time passed, the rate is 0 instead of a division by zero.
  result.accesses_per_second = spent == 0 ? 0 : ACCESS_ROUNDS * 2 * 1e9 / static_cast<double>(spent);

  start = now_ns();
  // The access loop ended on 0x03, so the first trip, with D0 at 0, is already an edge, and each
  // later trip flips D0 again while D1 stays high.
  for (int i = 0; i < ROUND_TRIPS; ++i) drive(port, i & 1, 1, now_ns, follow_ns);
  spent = now_ns() - start;
  result.round_trips_per_second = spent == 0 ? 0 : ROUND_TRIPS * 1e9 / static_cast<double>(spent);
  port.write_data(0x02);

  report(out, "Speed", per_second(result.accesses_per_second) + " port accesses a second");
  // Every bit of the link waits for the other end to follow one clock edge.
  report(out, "Link rate",
         "at most " + per_second(result.round_trips_per_second / 8) + " bytes a second (" +
             per_second(result.round_trips_per_second) + " followed edges a second, one a bit)");
  return result;
}

}  // namespace portcheck
