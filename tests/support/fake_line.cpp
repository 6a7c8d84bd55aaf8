#include "tests/support/fake_line.h"

#include "transfer/link/line.h"

namespace test_support {
namespace {

// The handheld gives up on a byte a tick after the PC would: while the PC
// waits, its own timeout comes first.
constexpr std::uint64_t GIVE_UP_STEPS = (qx::EDGE_TIMEOUT_TICKS + 1) * FakeClock::STEPS_PER_TICK;

}  // namespace

void FakeLine::write_data(std::uint8_t value) {
  pc_lines_ = value;
  advance(false);
}

std::uint8_t FakeLine::read_status() {
  advance(true);
  return static_cast<std::uint8_t>(own_data_ << 4 | own_clock_ << 5);
}

void FakeLine::advance(bool reading) {
  if (mode_ != Mode::idle && clock_.now() - last_progress_ >= GIVE_UP_STEPS) {
    own_clock_ = 1;
    become_idle();
    bytes_.byte_abandoned();
  }
  for (;;) {
    switch (mode_) {
      case Mode::receiving:
        if (pc_clock() == own_clock_ || edges_ >= bytes_.edges_of_byte()) return;
        bits_ = bits_ << 1 | static_cast<unsigned>(pc_data());
        own_clock_ = pc_clock();
        ++edges_;
        progress();
        if (edges_ == 8) {
          become_idle();
          bytes_.byte_received(static_cast<std::uint8_t>(bits_));
        }
        return;
      case Mode::sending:
        if (pc_clock() != own_clock_) return;  // the last edge is not followed yet
        if (edges_ > 0) {
          progress();
          if (pc_data() != 0) pc_data_high_while_receiving_ = true;
        }
        if (edges_ == 8) {
          become_idle();
          bytes_.byte_sent();
          return;
        }
        if (edges_ >= bytes_.edges_of_byte()) return;
        own_data_ = (value_ >> (7 - edges_)) & 1;
        own_clock_ ^= 1;
        ++edges_;
        return;
      case Mode::idle:
        if (pc_clock() == 0 && own_clock_ == 1) {  // the PC leads a byte
          mode_ = Mode::receiving;
          edges_ = 0;
          bits_ = 0;
          progress();
          continue;
        }
        if (!reading || pc_clock() == 0) return;
        if (reads_since_idle_++ == 0) return;  // this reading shows the follow
        if (bytes_.leads_at_once() && clock_.now() - idle_since_ >= GIVE_UP_STEPS) {
          bytes_.byte_abandoned();  // its lead went unfollowed all that time
          idle_since_ = clock_.now();
        }
        if (const std::optional<std::uint8_t> next = bytes_.byte_to_send()) {
          mode_ = Mode::sending;
          value_ = *next;
          edges_ = 0;
          progress();
          continue;
        }
        return;
    }
  }
}

}  // namespace test_support
