#include "sim/line.h"

#include <algorithm>

#include "platform/port/cable_format.h"
#include "sim/stop.h"

namespace sim {
namespace {

int pc_clock(std::uint8_t pc) { return (pc & port::CABLE_PC_CLOCK) != 0 ? 1 : 0; }
int pc_data(std::uint8_t pc) { return (pc & port::CABLE_PC_DATA) != 0 ? 1 : 0; }
int bit_of(std::uint8_t value, int index) { return (value >> index) & 1; }

// The edge before which a stall holds the byte: the handheld's fourth, when
// its clock is low.
constexpr int STALL_CYCLE = 1;

}  // namespace

HandheldLine::HandheldLine(Wire& wire, dos::Clock& clock, std::uint32_t turnaround_ticks,
                           std::uint32_t edge_delay_ticks)
    : wire_(wire), clock_(clock), turnaround_ticks_(turnaround_ticks), edge_delay_ticks_(edge_delay_ticks) {}

void HandheldLine::put(int data, int clock) {
  wire_.write_status(static_cast<std::uint8_t>((data != 0 ? port::STATUS_SELECT : 0) |
                                               (clock != 0 ? port::STATUS_PAPER_END : 0)));
}

void HandheldLine::put_edge(int data, int clock) {
  if (edge_delay_ticks_ > 0) delay(edge_delay_ticks_);
  put(data, clock);
}

// Returns the very reading that showed the level, so that the caller takes the data bit from the
// same moment as the edge.
std::uint8_t HandheldLine::await_pc_clock(int level) {
  std::uint8_t pc = wire_.read_pc();
  if (pc_clock(pc) == level) return pc;
  const std::uint32_t start = clock_.ticks();
  for (unsigned round = 0;; ++round) {
    pc = wire_.read_pc();
    if (pc_clock(pc) == level) return pc;
    if (ticks_elapsed(start, clock_.ticks(), EDGE_TIMEOUT_TICKS)) throw LineTimeout{};
    throw_if_stopped();
    clock_.idle(round);
  }
}

// A long stall is slept in steps of about five seconds, so that a stop
// signal ends it in that time rather than after the whole stall.
constexpr std::uint32_t STOP_CHECK_TICKS = 91;

void HandheldLine::delay(std::uint32_t n) {
  const std::uint32_t start = clock_.ticks();
  for (std::uint32_t done = 0; done < n; done = clock_.ticks() - start) {
    throw_if_stopped();
    clock_.sleep_until(clock_.ticks() + std::min(n - done, STOP_CHECK_TICKS));
  }
}

void HandheldLine::stall(std::uint32_t ticks) {
  if (ticks == 0) return;
  // A stall of 8 ticks goes on with the byte, one of 9 abandons it.
  delay(ticks);
  // Its own edge timeout ran out meanwhile: the byte is cut off.
  if (ticks >= EDGE_TIMEOUT_TICKS) throw LineTimeout{};
}

void HandheldLine::send_byte(std::uint8_t value, std::uint32_t stall_ticks) {
  if (last_received_) delay(turnaround_ticks_);
  last_received_ = false;
  for (int cycle = 0; cycle < 4; ++cycle) {
    const int high_bit = 7 - 2 * cycle;
    put_edge(bit_of(value, high_bit), 0);
    await_pc_clock(0);
    if (cycle == STALL_CYCLE) stall(stall_ticks);
    put_edge(bit_of(value, high_bit - 1), 1);
    await_pc_clock(1);
  }
}

std::uint8_t HandheldLine::receive_byte(std::uint32_t stall_ticks) {
  last_received_ = true;
  unsigned value = 0;
  for (int cycle = 0; cycle < 4; ++cycle) {
    value = (value << 1) | static_cast<unsigned>(pc_data(await_pc_clock(0)));
    put_edge(0, 0);
    value = (value << 1) | static_cast<unsigned>(pc_data(await_pc_clock(1)));
    if (cycle == STALL_CYCLE) stall(stall_ticks);
    put_edge(0, 1);
  }
  return static_cast<std::uint8_t>(value);
}

void HandheldLine::rest() {
  put(0, 1);
  last_received_ = true;
}

}  // namespace sim
