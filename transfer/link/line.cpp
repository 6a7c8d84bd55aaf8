// The line discipline: every bit rides on one edge of the sender's clock, and
// the next bit waits until the receiver has followed that edge.
#include "transfer/link/line.h"

#include <algorithm>
#include <cmath>

#include "platform/dos/clock.h"
#include "platform/port/current_port.h"
#include "platform/port/port.h"

namespace qx {
namespace {

constexpr std::uint8_t PEER_DATA = 0x10;   // Select
constexpr std::uint8_t PEER_CLOCK = 0x20;  // Paper End

// Whether the last byte the PC took part in was one it received. Its last
// edge was then a follow of the peer's last edge, and a peer that has not
// seen that follow yet would miss it if the PC's next edge came at once.
bool last_byte_received = false;

// The exchange bound in force, if any, and the bytes moved under it.
struct Bound {
  bool in_force = false;
  std::uint32_t start = 0;
  std::uint32_t limit_ticks = 0;
  std::size_t most_bytes = 0;
  std::size_t bytes_moved = 0;
};
Bound bound;

void byte_moved() { ++bound.bytes_moved; }

int peer_clock(std::uint8_t status) { return (status & PEER_CLOCK) != 0 ? 1 : 0; }
int peer_data(std::uint8_t status) { return (status & PEER_DATA) != 0 ? 1 : 0; }

std::uint8_t read_peer_lines() { return port::current_port().read_status(); }

// Holds the PC's lines for TURNAROUND_TICKS when it is about to lead after
// following.
void turn_around() {
  if (last_byte_received) delay_ticks(TURNAROUND_TICKS);
}

}  // namespace

ExchangeBound::ExchangeBound(std::uint32_t limit_ticks, std::size_t most_bytes) {
  bound = {true, dos::read_ticks(), limit_ticks, most_bytes, 0};
}

ExchangeBound::~ExchangeBound() { bound = {}; }

bool ExchangeBound::passed() {
  if (!bound.in_force) return false;
  const auto bytes = static_cast<double>(std::min(bound.bytes_moved, bound.most_bytes));
  const auto pace_ticks = static_cast<std::uint32_t>(std::ceil(bytes * dos::TICKS_PER_SECOND / SLOWEST_BYTES_PER_SECOND));
  // Elapsed ticks in 32 bits, so that the count's wrap does not lengthen the bound.
  return dos::read_ticks() - bound.start >= bound.limit_ticks + pace_ticks;
}

void put_lines(int data, int clock) { port::current_port().write_data(static_cast<std::uint8_t>(data + 2 * clock)); }

std::uint8_t await_peer_clock(int level) {
  std::uint8_t status = read_peer_lines();
  if (peer_clock(status) == level) return status;
  dos::Clock& ticks = dos::clock();
  const std::uint32_t start = ticks.ticks();
  for (unsigned round = 0;; ++round) {
    status = read_peer_lines();
    if (peer_clock(status) == level) return status;
    // Elapsed ticks in 32 bits, so that the count's wrap does not lengthen a wait.
    if (ticks.ticks() - start >= EDGE_TIMEOUT_TICKS || ExchangeBound::passed()) throw LineTimeout{};
    ticks.idle(round);
  }
}

void delay_ticks(std::uint32_t n) {
  dos::Clock& ticks = dos::clock();
  ticks.sleep_until(ticks.ticks() + n);
  // Between bytes the lines stood still all that time: a turnaround is made.
  if (n >= TURNAROUND_TICKS) last_byte_received = false;
}

void line_send_byte(std::uint8_t value) {
  turn_around();
  last_byte_received = false;
  int followed = 0;
  try {
    for (int shift = 7; shift > 0; shift -= 2) {
      const int first = (value >> shift) & 1;
      put_lines(first, 1);
      put_lines(first, 0);
      await_peer_clock(0);
      ++followed;
      const int second = (value >> (shift - 1)) & 1;
      put_lines(second, 0);
      put_lines(second, 1);
      await_peer_clock(1);
      ++followed;
    }
  } catch (LineTimeout& timeout) {
    timeout.edges_followed = followed;
    throw;
  }
  byte_moved();
}

std::uint8_t line_receive_byte() {
  last_byte_received = true;
  int value = 0;
  for (int pair = 0; pair < 4; ++pair) {
    value = value << 1 | peer_data(await_peer_clock(0));
    put_lines(0, 0);
    value = value << 1 | peer_data(await_peer_clock(1));
    put_lines(0, 1);
  }
  byte_moved();
  return static_cast<std::uint8_t>(value);
}

bool peer_clock_leaves_within(int level, std::uint32_t n) {
  dos::Clock& ticks = dos::clock();
  const std::uint32_t start = ticks.ticks();
  for (unsigned round = 0;; ++round) {
    if (peer_clock(read_peer_lines()) != level) return true;
    if (ticks.ticks() - start >= n) return false;
    ticks.idle(round);
  }
}

}  // namespace qx
