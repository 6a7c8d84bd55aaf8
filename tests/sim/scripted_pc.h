#pragma once
#include <cstdint>
#include <deque>
#include <vector>

#include "platform/dos/clock.h"
#include "sim/wire.h"
#include "tests/support/fake_clock.h"

// The PC's end of the line, played in the same process as the handheld
// code under test and driven by its readings: at each reading of the PC's
// byte the script takes its next step. It sends bytes by making the edges
// and waiting for the handheld to follow, and receives them by following
// the handheld's edges. It is the handheld's clock too: the fake clock of
// the tests, which moves only while the handheld waits, so timeouts come at
// once and without real time.
namespace simtest {

class ScriptedPc final : public sim::Wire, public dos::Clock {
 public:
  void send(std::vector<std::uint8_t> bytes);  // the PC sends these, in order
  void receive(unsigned count);                // the PC takes this many bytes
  // After the script: the PC stops following and making edges.

  std::uint8_t read_pc() override;
  // The PC watches the lines all the time: it reacts to every change the
  // handheld makes as well as at its readings.
  void write_status(std::uint8_t status) override {
    status_ = status;
    step();
  }

  std::uint32_t ticks() override { return clock_.ticks(); }
  void idle(unsigned round) override { clock_.idle(round); }
  void sleep_until(std::uint32_t deadline) override;

  const std::vector<std::uint8_t>& received() const { return received_; }
  // The handheld's data line at each of its clock edges while the PC
  // received, in order.
  const std::vector<int>& data_at_edges() const { return data_at_edges_; }
  // The waits the handheld made, in ticks, and whether its clock was low
  // during each.
  struct Wait {
    std::uint32_t ticks;
    bool clock_low;
  };
  const std::vector<Wait>& waits() const { return waits_; }
  // Bytes of the script not yet begun.
  std::size_t steps_left() const { return steps_.size(); }

 private:
  struct Step {
    bool sending;
    std::uint8_t value;
  };
  void step();
  void begin_step();

  std::deque<Step> steps_;
  bool active_ = false;
  // A byte just ended: the next begins only after the handheld has read the
  // lines once, as a real PC's next edge never comes in the same instant.
  bool settled_ = true;
  Step current_{};
  int edges_done_ = 0;       // edges of the current byte
  bool awaiting_follow_ = false;
  unsigned bits_ = 0;

  std::uint8_t pc_ = 0x02;   // D1 high: the PC's clock idle
  std::uint8_t status_ = 0x20;
  test_support::FakeClock clock_;
  std::vector<std::uint8_t> received_;
  std::vector<int> data_at_edges_;
  std::vector<Wait> waits_;
};

}  // namespace simtest
