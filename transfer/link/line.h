#pragma once
#include <cstddef>
#include <cstdint>

// Bytes over the printer port with the interlocked clock handshake.
namespace qx {

constexpr std::uint32_t EDGE_TIMEOUT_TICKS = 9;
constexpr std::uint32_t TURNAROUND_TICKS = 2;
constexpr std::uint32_t BACKOFF_TICKS = 9;

// Thrown by the waits when the peer does not follow in time; link_call
// catches it and classifies it by the step in progress. A byte the PC was
// sending tells how many of its edges the peer had followed.
struct LineTimeout {
  int edges_followed = 0;
};

// The slowest pace of a handheld that works, in bytes a second. The link
// moves tens of kilobytes a second; a handheld that still answers each edge
// within the edge timeout but moves under a kilobyte a second (a byte's eight
// edges taking over a millisecond) has stopped working, and waiting for it
// would make a 28 KB block last hours.
constexpr std::uint32_t SLOWEST_BYTES_PER_SECOND = 1000;

// A bound on one exchange as a whole, attempts and retries together, in
// force while the object lives. Every wait for the peer looks at it beside
// the edge timeout: once limit_ticks, plus the time the bytes moved since it
// began (counted up to most_bytes) need at SLOWEST_BYTES_PER_SECOND, have
// passed, the wait throws LineTimeout, however promptly each edge came.
class ExchangeBound {
 public:
  ExchangeBound(std::uint32_t limit_ticks, std::size_t most_bytes);
  ~ExchangeBound();
  ExchangeBound(const ExchangeBound&) = delete;
  ExchangeBound& operator=(const ExchangeBound&) = delete;

  // Whether the bound in force has passed; false when none is.
  static bool passed();
};

void put_lines(int data, int clock);
std::uint8_t await_peer_clock(int level);
void delay_ticks(std::uint32_t n);
void line_send_byte(std::uint8_t value);
std::uint8_t line_receive_byte();
// Whether the peer's clock leaves level within n ticks; never throws.
bool peer_clock_leaves_within(int level, std::uint32_t n);

}  // namespace qx
