#include "platform/dos/clock.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstdint>

namespace {

using Wall = std::chrono::steady_clock;

double seconds_since(Wall::time_point start) { return std::chrono::duration<double>(Wall::now() - start).count(); }

// The count must keep the BIOS rate, or every wait of the link would be off.
// Only lower bounds are exact on a loaded machine; the upper ones are loose.
TEST(ClockTest, TheCountAdvancesAtTheBiosRate) {
  const std::uint32_t start_tick = dos::read_ticks();
  const Wall::time_point start = Wall::now();
  dos::clock().sleep_until(start_tick + 19);
  const double seconds = seconds_since(start);
  EXPECT_GE(dos::read_ticks() - start_tick, 19u);
  EXPECT_GE(seconds, 18 / dos::TICKS_PER_SECOND) << "19 ticks are at least 18 tick periods";
  EXPECT_LT(seconds, 10.0);
}

TEST(ClockTest, SleepingUntilADeadlineThatHasPassedReturnsAtOnce) {
  const std::uint32_t now = dos::read_ticks();
  dos::clock().sleep_until(now);
  dos::clock().sleep_until(now - 5);
  EXPECT_LE(dos::read_ticks() - now, 1u);
}

TEST(ClockTest, ALongWaitGoesOnToSleep) {
  // Polling that never slept would make hundreds of thousands of rounds in
  // the tenth of a second; sleeping in steps of a millisecond makes a few
  // thousand at most.
  const std::uint32_t start_tick = dos::read_ticks();
  unsigned rounds = 0;
  while (dos::read_ticks() - start_tick < 2) dos::clock().idle(rounds++);
  EXPECT_LT(rounds, 100'000u);
}

class FixedClock : public dos::Clock {
 public:
  std::uint32_t ticks() override { return 42; }
  void idle(unsigned) override {}
  void sleep_until(std::uint32_t) override {}
};

TEST(ClockTest, AReplacementIsInForceUntilTheRealClockIsRestored) {
  FixedClock fake;
  dos::set_clock(&fake);
  EXPECT_EQ(dos::read_ticks(), 42u);
  dos::set_clock(nullptr);
  EXPECT_NE(&dos::clock(), static_cast<dos::Clock*>(&fake));
}

}  // namespace
