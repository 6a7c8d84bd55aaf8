#include "sim/loopback.h"

#include "platform/port/cable_format.h"
#include "sim/stop.h"

namespace sim {
namespace {

std::uint8_t mirrored(std::uint8_t pc, StuckLine stuck) {
  std::uint8_t status = 0;
  if ((pc & port::CABLE_PC_DATA) != 0 && stuck != StuckLine::select) status |= port::STATUS_SELECT;
  if ((pc & port::CABLE_PC_CLOCK) != 0 && stuck != StuckLine::paper_end) status |= port::STATUS_PAPER_END;
  return status;
}

}  // namespace

void play_loopback(Wire& wire, dos::Clock& clock, StuckLine stuck) {
  std::uint8_t shown = mirrored(wire.read_pc(), stuck);
  wire.write_status(shown);
  // Each change starts a new wait, so that the plug follows at once while
  // the PC drives it and sleeps while the PC is quiet.
  for (unsigned round = 0;; ++round) {
    throw_if_stopped();
    const std::uint8_t now = mirrored(wire.read_pc(), stuck);
    if (now != shown) {
      wire.write_status(now);
      shown = now;
      round = 0;
      continue;
    }
    clock.idle(round);
  }
}

}  // namespace sim
