#pragma once
#include <cstdint>

#include "platform/dos/clock.h"
#include "platform/port/port.h"
#include "tests/support/fake_clock.h"
#include "tests/support/fake_line.h"

namespace test_support {

// The fake line with a handheld that shares one processor with QX: it runs
// only while QX gives the processor up (an idle round of a wait, or a
// sleep), and at each such turn sees the PC's lines only as they stand
// then. So an edge that the PC makes and takes back between two turns is
// never seen, as on a real shared core. The link uses it as its clock and
// its port at once. A run that reads the lines again and again without
// giving the processor up would starve such a handheld: the process stops
// with a report.
class SharedCoreLine : public dos::Clock, public port::Port {
 public:
  SharedCoreLine(FakeClock& clock, PeerBytes& bytes) : clock_(clock), line_(clock, bytes) {}

  std::uint32_t ticks() override { return clock_.ticks(); }
  void idle(unsigned round) override;
  void sleep_until(std::uint32_t deadline) override;

  void write_data(std::uint8_t value) override { pc_lines_ = value; }
  std::uint8_t read_status() override;

 private:
  void handheld_turn();

  FakeClock& clock_;
  FakeLine line_;
  std::uint8_t pc_lines_ = 0x02;
  std::uint8_t handheld_lines_ = 0x20;  // its clock high, its data low
  unsigned reads_since_turn_ = 0;
};

}  // namespace test_support
