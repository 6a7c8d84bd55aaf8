#pragma once
#include <cmath>
#include <cstdint>

#include "platform/dos/clock.h"

// The handheld counts its waits in the ticks of the platform's clock
// (dos::Clock, 18.2065 ticks a second). Its real form spins, yields and then
// sleeps, so that two ends sharing one core never starve each other; a test
// gives the handheld a fake that moves only while it waits.
namespace sim {

// True once now is at least n ticks past start; safe across the wrap of the
// 32-bit count.
inline bool ticks_elapsed(std::uint32_t start, std::uint32_t now, std::uint32_t n) {
  return static_cast<std::uint32_t>(now - start) >= n;
}

inline std::uint32_t seconds_to_ticks(double seconds) {
  if (seconds <= 0) return 0;
  return static_cast<std::uint32_t>(std::ceil(seconds * dos::TICKS_PER_SECOND));
}

}  // namespace sim
