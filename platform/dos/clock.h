#pragma once
#include <cstdint>

// The BIOS tick count: 18.2065 ticks a second, from the monotonic clock.
namespace dos {

constexpr double TICKS_PER_SECOND = 18.2065;

class Clock {
 public:
  virtual ~Clock() = default;
  virtual std::uint32_t ticks() = 0;
  // One idle step of a wait loop that polls a line: spins a little at first,
  // then yields, then sleeps in steps of at most about 1 ms. round counts the
  // steps of the current wait from 0.
  virtual void idle(unsigned round) = 0;
  // Returns once ticks() has reached deadline, sleeping meanwhile.
  virtual void sleep_until(std::uint32_t deadline) = 0;
};

Clock& clock();
void set_clock(Clock* replacement);  // nullptr restores the real clock

inline std::uint32_t read_ticks() { return clock().ticks(); }

}  // namespace dos
