#pragma once
#include <cstdint>
#include <vector>

#include "platform/dos/clock.h"

// The tick count of a test: time moves only while the code under test waits,
// in steps of 1/64 tick (each idle round of a wait is one step; a sleep jumps
// to its deadline). So a timeout, a retry or a give-up happens at the same
// step on every run, however fast the machine is. A run that goes on waiting
// for longer than hang_ticks is a hang: the process stops with a report.
namespace test_support {

class FakeClock : public dos::Clock {
 public:
  static constexpr std::uint64_t STEPS_PER_TICK = 64;
  // Far more virtual time than any run of a test needs: a transfer costs a
  // few timeouts a block, never hours.
  static constexpr std::uint64_t HANG_TICKS = 200'000;

  struct Sleep {
    std::uint64_t at;
    std::int32_t ticks;  // how far the deadline lay ahead
  };

  // Starts half-way through a tick, so that a wait of N ticks is seen to end
  // between N - 1 and N periods later.
  explicit FakeClock(std::uint64_t start_tick = 1000, std::uint64_t hang_ticks = HANG_TICKS);

  std::uint32_t ticks() override;
  void idle(unsigned round) override;
  void sleep_until(std::uint32_t deadline) override;

  std::uint64_t now() const { return now_; }
  double periods_since(std::uint64_t then) const { return static_cast<double>(now_ - then) / STEPS_PER_TICK; }
  // Lets time pass outside any wait (a peer that is slow to start).
  void advance(std::uint64_t steps);

  // The peer's own view of the same time: its tick boundaries fall
  // offset_steps steps (below STEPS_PER_TICK) before the PC's, so that either
  // end's wait of the same length can end first.
  void offset_peer_ticks(std::uint64_t offset_steps) { peer_offset_ = offset_steps; }
  std::uint32_t peer_ticks() const { return static_cast<std::uint32_t>((now_ + peer_offset_) / STEPS_PER_TICK); }

  std::vector<Sleep> sleeps;
  unsigned long tick_reads = 0;

 private:
  std::uint32_t tick_now() const { return static_cast<std::uint32_t>(now_ / STEPS_PER_TICK); }
  void moved();

  std::uint64_t start_;
  std::uint64_t now_;
  std::uint64_t hang_steps_;
  std::uint64_t peer_offset_ = 0;
};

}  // namespace test_support
