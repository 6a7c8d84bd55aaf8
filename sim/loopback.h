#pragma once
#include "platform/dos/clock.h"
#include "sim/options.h"
#include "sim/wire.h"

// The simulator as a loopback plug in the port: Select follows the PC's D0
// and Paper End its D1, so that qx-portcheck --loopback can be tried on the
// virtual cable. A stuck line stays low whatever the PC drives.
namespace sim {

// Mirrors the lines until a stop is asked for (it ends by throwing Stopped).
[[noreturn]] void play_loopback(Wire& wire, dos::Clock& clock, StuckLine stuck);

}  // namespace sim
