#pragma once
#include <cstdint>

#include "sim/ticks.h"
#include "sim/wire.h"

// Bytes over the cable from the handheld's side of the interlocked clock
// handshake: when it sends, it makes each edge of its clock (Paper End) with
// the bit on Select in the same store and waits for the PC's clock (D1) to
// follow; when it receives, it follows the PC's edges, taking each bit from
// D0 in the reading in which the edge was seen. Bits go most significant
// first, two per clock cycle.
namespace sim {

constexpr std::uint32_t EDGE_TIMEOUT_TICKS = 9;
constexpr std::uint32_t TURNAROUND_TICKS = 2;
constexpr std::uint32_t BACKOFF_TICKS = 9;

// The PC did not follow or make an edge within the edge timeout.
struct LineTimeout {};

class HandheldLine {
 public:
  // edge_delay_ticks > 0 plays a slow handheld: each of its edges, a lead
  // or a follow, comes that long after it could.
  HandheldLine(Wire& wire, dos::Clock& clock, std::uint32_t turnaround_ticks, std::uint32_t edge_delay_ticks = 0);

  // stall_ticks > 0 holds the line that long in the middle of the byte,
  // with the handheld's clock low, before its fourth edge. A stall as long
  // as the edge timeout or longer cuts the byte off, as a timeout does; a
  // shorter one goes on with the byte.
  void send_byte(std::uint8_t value, std::uint32_t stall_ticks = 0);
  std::uint8_t receive_byte(std::uint32_t stall_ticks = 0);

  // After an operation that failed: both lines to idle (clock high, data
  // low), and the next edge waits a turnaround so that the PC sees the idle
  // level, as after a byte received.
  void rest();
  // Waits n ticks. This and every wait for the PC leave by throwing Stopped
  // once a stop was asked for.
  void delay(std::uint32_t n);

 private:
  std::uint8_t await_pc_clock(int level);
  void stall(std::uint32_t ticks);
  void put(int data, int clock);
  // put, after the edge delay.
  void put_edge(int data, int clock);

  Wire& wire_;
  dos::Clock& clock_;
  std::uint32_t turnaround_ticks_;
  std::uint32_t edge_delay_ticks_;
  // The last byte exchanged was one the handheld received: before its next
  // edge it waits the turnaround, so that a PC that has just followed it
  // sees the change of direction.
  bool last_received_ = false;
};

}  // namespace sim
