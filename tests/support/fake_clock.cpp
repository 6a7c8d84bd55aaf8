/*
 * Counts virtual time in steps, and after each move compares the time since the start with the
 * hang limit.
 */
#include "tests/support/fake_clock.h"

#include "tests/support/fatal_check.h"

namespace test_support {

FakeClock::FakeClock(std::uint64_t start_tick, std::uint64_t hang_ticks)
    : start_(start_tick * STEPS_PER_TICK + STEPS_PER_TICK / 2), now_(start_), hang_steps_(hang_ticks * STEPS_PER_TICK) {}

std::uint32_t FakeClock::ticks() {
  ++tick_reads;
  return tick_now();
}

void FakeClock::idle(unsigned) {
  ++now_;
  moved();
}

void FakeClock::sleep_until(std::uint32_t deadline) {
  // Signed, so that the difference stays right when the 32-bit tick count wraps.
  const auto ahead = static_cast<std::int32_t>(deadline - tick_now());
  sleeps.push_back({now_, ahead});
  // From step 64032 (tick 1000), a deadline of 1003 leads to 1003 * 64 = 64192, the first step of
  // that tick.
  if (ahead > 0) now_ = (now_ / STEPS_PER_TICK + static_cast<std::uint64_t>(ahead)) * STEPS_PER_TICK;
  moved();
}

void FakeClock::advance(std::uint64_t steps) {
  now_ += steps;
  moved();
}

void FakeClock::moved() { check(now_ - start_ < hang_steps_, "a run went on waiting for hours of ticks: a hang"); }

}  // namespace test_support
