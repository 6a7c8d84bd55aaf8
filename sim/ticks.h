#pragma once
#include <cstdint>

// The handheld's own time base: ticks of 18.2065 a second from the monotonic
// clock, the unit of every wait on the link.
namespace sim {

constexpr double TICKS_PER_SECOND = 18.2065;

class Ticks {
 public:
  virtual ~Ticks() = default;
  virtual std::uint32_t now() = 0;
  // One idle step of a loop that polls the cable: spins at first, then
  // yields the processor, then sleeps in steps of at most 1 ms, so that two
  // processes sharing one core never starve each other. round counts the
  // steps of the current wait from 0.
  virtual void idle(unsigned round) = 0;
  // Returns once now() has reached deadline, sleeping meanwhile.
  virtual void sleep_until(std::uint32_t deadline) = 0;
};

// True once now() is at least n ticks past start; safe across the wrap of
// the 32-bit count.
inline bool ticks_elapsed(std::uint32_t start, std::uint32_t now, std::uint32_t n) {
  return static_cast<std::uint32_t>(now - start) >= n;
}

std::uint32_t seconds_to_ticks(double seconds);

// The real clock; its waits end early with Stopped when a stop was asked for.
Ticks& real_ticks();

}  // namespace sim
