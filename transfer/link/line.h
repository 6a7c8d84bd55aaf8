#pragma once
#include <cstdint>

// Bytes over the printer port with the interlocked clock handshake.
namespace qx {

constexpr std::uint32_t EDGE_TIMEOUT_TICKS = 9;
constexpr std::uint32_t TURNAROUND_TICKS = 2;
constexpr std::uint32_t BACKOFF_TICKS = 9;

// Thrown by the waits when the peer does not follow in time; link_call
// catches it and classifies it by the step in progress.
struct LineTimeout {};

void put_lines(int data, int clock);
std::uint8_t await_peer_clock(int level);
void delay_ticks(std::uint32_t n);
void line_send_byte(std::uint8_t value);
std::uint8_t line_receive_byte();
// Whether the peer's clock leaves level within n ticks; never throws.
bool peer_clock_leaves_within(int level, std::uint32_t n);

}  // namespace qx
