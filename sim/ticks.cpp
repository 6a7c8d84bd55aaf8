/*
 * Keeps the tick count from the system's monotonic clock, which setting the time of day does not
 * move. Polling loops call idle with a growing round number, and waits for a known tick use
 * sleep_until; both look for a stop first and leave by throwing Stopped.
 */
#include "sim/ticks.h"

#include <sched.h>
#include <time.h>

#include <cmath>

#include "sim/stop.h"

namespace sim {
namespace {

constexpr unsigned SPIN_ROUNDS = 64;
constexpr unsigned YIELD_ROUNDS = 64;
constexpr long SLEEP_STEP_NS = 100'000;
constexpr long SLEEP_MAX_NS = 1'000'000;

double monotonic_seconds() {
  timespec now{};
  clock_gettime(CLOCK_MONOTONIC, &now);
  return static_cast<double>(now.tv_sec) + static_cast<double>(now.tv_nsec) * 1e-9;
}

timespec to_timespec(double seconds) {
  timespec when{};
  when.tv_sec = static_cast<time_t>(seconds);
  when.tv_nsec = static_cast<long>((seconds - static_cast<double>(when.tv_sec)) * 1e9);
  // The product can round up to a full second, which the sleep call would refuse as nanoseconds.
  if (when.tv_nsec >= 1'000'000'000) {
    when.tv_sec += 1;
    when.tv_nsec -= 1'000'000'000;
  }
  return when;
}

class MonotonicTicks final : public Ticks {
 public:
  std::uint32_t now() override {
    // Through 64 bits, so that the count wraps at 32 bits; converting a double that is too large
    // straight to 32 bits is undefined.
    return static_cast<std::uint32_t>(
        static_cast<std::uint64_t>(std::floor(monotonic_seconds() * TICKS_PER_SECOND)));
  }

  void idle(unsigned round) override {
    throw_if_stopped();
    if (round < SPIN_ROUNDS) return;
    if (round < SPIN_ROUNDS + YIELD_ROUNDS) {
      sched_yield();
      return;
    }
    // Round 128 sleeps 0.1 ms, round 129 0.2 ms, and from round 137 on it stays at 1 ms.
    const unsigned steps = round - SPIN_ROUNDS - YIELD_ROUNDS + 1;
    const long ns = steps * SLEEP_STEP_NS < SLEEP_MAX_NS ? steps * SLEEP_STEP_NS : SLEEP_MAX_NS;
    const timespec pause{0, ns};
    nanosleep(&pause, nullptr);
  }

  void sleep_until(std::uint32_t deadline) override {
    for (;;) {
      throw_if_stopped();
      const double seconds = monotonic_seconds();
      const auto current =
          static_cast<std::uint64_t>(std::floor(seconds * TICKS_PER_SECOND));
      // The signed difference works across the wrap: deadline 5 at count 0xFFFFFFFE leaves 7. A
      // deadline must therefore be less than 2^31 ticks ahead, or it counts as past.
      const auto remaining =
          static_cast<std::int32_t>(deadline - static_cast<std::uint32_t>(current));
      if (remaining <= 0) return;
      // The extra microsecond puts the wake-up just past the tick's edge, where rounding cannot
      // floor it to the tick before. A signal may end the sleep early; the loop then checks again.
      const timespec wake =
          to_timespec(static_cast<double>(current + static_cast<std::uint64_t>(remaining)) /
                      TICKS_PER_SECOND + 1e-6);
      clock_nanosleep(CLOCK_MONOTONIC, TIMER_ABSTIME, &wake, nullptr);
    }
  }
};

}  // namespace

std::uint32_t seconds_to_ticks(double seconds) {
  if (seconds <= 0) return 0;
  // Rounded up, so that a wait is not shorter than asked: at 18.2065 ticks a second, 1 second
  // gives 19.
  return static_cast<std::uint32_t>(std::ceil(seconds * TICKS_PER_SECOND));
}

Ticks& real_ticks() {
  static MonotonicTicks ticks;
  return ticks;
}

}  // namespace sim
