// The BIOS tick count on Linux: CLOCK_MONOTONIC counted in ticks of
// 1 / 18.2065 s, so that every process of the machine sees the same count,
// as every program on a PC saw the one BIOS count.
#include "platform/dos/clock.h"

#include <sched.h>
#include <time.h>

#include <cerrno>
#include <cstdint>

namespace dos {
namespace {

// 18.2065 ticks a second is 182065 ticks in 10^4 s. Both conversions split
// their argument so that every product stays within 64 bits.
constexpr std::uint64_t TICKS_PER_PERIOD = 182065;
constexpr std::uint64_t NS_PER_PERIOD = 10'000'000'000'000;

constexpr std::uint64_t ticks_at(std::uint64_t ns) {
  return ns / NS_PER_PERIOD * TICKS_PER_PERIOD + ns % NS_PER_PERIOD * TICKS_PER_PERIOD / NS_PER_PERIOD;
}

// The first nanosecond at which the count reads tick.
constexpr std::uint64_t start_of_tick(std::uint64_t tick) {
  const std::uint64_t rest = tick % TICKS_PER_PERIOD;
  return tick / TICKS_PER_PERIOD * NS_PER_PERIOD + (rest * NS_PER_PERIOD + TICKS_PER_PERIOD - 1) / TICKS_PER_PERIOD;
}

static_assert(ticks_at(start_of_tick(123456789)) == 123456789);
static_assert(ticks_at(start_of_tick(123456789) - 1) == 123456788);
static_assert(ticks_at(1'000'000'000) == 18);  // 18.2065 ticks in the first second
static_assert(ticks_at(54'925'000) == 0 && ticks_at(54'926'000) == 1);

// A wait first polls without giving up the processor (the peer usually
// answers within a microsecond when it runs on another core), then yields
// (which hands the core to a peer that shares it), then sleeps. The spin is
// kept short: on a shared core every round of it delays the peer. The
// yielding lasts longer than a sleep step, so that a peer that has just
// woken from one finds this end still awake: two ends that took turns at
// sleeping would pay a sleep step for every edge.
constexpr unsigned SPIN_ROUNDS = 16;
constexpr std::uint64_t YIELD_NS = 2'000'000;
constexpr std::uint64_t SLEEP_STEP_NS = 1'000'000;

std::uint64_t monotonic_ns() {
  timespec now{};
  clock_gettime(CLOCK_MONOTONIC, &now);
  return static_cast<std::uint64_t>(now.tv_sec) * 1'000'000'000u + static_cast<std::uint64_t>(now.tv_nsec);
}

void sleep_until_ns(std::uint64_t ns) {
  const timespec until{static_cast<time_t>(ns / 1'000'000'000u), static_cast<long>(ns % 1'000'000'000u)};
  while (clock_nanosleep(CLOCK_MONOTONIC, TIMER_ABSTIME, &until, nullptr) == EINTR) {
  }
}

void cpu_relax() {
#if defined(__x86_64__) || defined(__i386__)
  __builtin_ia32_pause();
#elif defined(__aarch64__)
  asm volatile("yield");
#endif
}

class MonotonicClock : public Clock {
 public:
  std::uint32_t ticks() override { return static_cast<std::uint32_t>(ticks_at(monotonic_ns())); }

  void idle(unsigned round) override {
    if (round == 0) wait_start_ = monotonic_ns();
    if (round < SPIN_ROUNDS) {
      cpu_relax();
      return;
    }
    const std::uint64_t now = monotonic_ns();
    if (now - wait_start_ < YIELD_NS) {
      sched_yield();
      return;
    }
    // Wake at the next tick boundary if it comes sooner, so that a deadline
    // is seen as soon as the count reaches it.
    const std::uint64_t boundary = start_of_tick(ticks_at(now) + 1);
    sleep_until_ns(boundary < now + SLEEP_STEP_NS ? boundary : now + SLEEP_STEP_NS);
  }

  void sleep_until(std::uint32_t deadline) override {
    for (;;) {
      const std::uint64_t now = ticks_at(monotonic_ns());
      // The count wraps at 2^32; the distance to the deadline does not.
      const auto remaining = static_cast<std::int32_t>(deadline - static_cast<std::uint32_t>(now));
      if (remaining <= 0) return;
      sleep_until_ns(start_of_tick(now + static_cast<std::uint64_t>(remaining)));
    }
  }

 private:
  std::uint64_t wait_start_ = 0;
};

MonotonicClock monotonic_clock;
Clock* clock_in_force = &monotonic_clock;

}  // namespace

Clock& clock() { return *clock_in_force; }

void set_clock(Clock* replacement) { clock_in_force = replacement != nullptr ? replacement : &monotonic_clock; }

}  // namespace dos
