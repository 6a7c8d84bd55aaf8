/*
 * Plays the script on the lines one clock edge at a time: send and receive queue bytes, and each
 * call of step makes or follows at most one edge. Each bit takes one edge, falling and rising in
 * turn, so a byte ends after eight with the clock high again. With the queue empty the lines stay
 * as they are, and the handheld times out.
 */
#include "tests/sim/scripted_pc.h"

namespace simtest {
namespace {

constexpr std::uint8_t PC_DATA = 0x01;
constexpr std::uint8_t PC_CLOCK = 0x02;
constexpr std::uint8_t HANDHELD_DATA = 0x10;
constexpr std::uint8_t HANDHELD_CLOCK = 0x20;

}  // namespace

void ScriptedPc::send(std::vector<std::uint8_t> bytes) {
  for (std::uint8_t byte : bytes) steps_.push_back({true, byte});
}

void ScriptedPc::receive(unsigned count) {
  for (unsigned i = 0; i < count; ++i) steps_.push_back({false, 0});
}

void ScriptedPc::sleep_until(std::uint32_t deadline) {
  // The wait is noted before the clock moves, since afterwards the difference would be gone.
  waits_.push_back({deadline - clock_.ticks(), (status_ & HANDHELD_CLOCK) == 0});
  clock_.sleep_until(deadline);
}

void ScriptedPc::begin_step() {
  // No byte begins while another is running, or before read_pc has shown the end of the last one.
  if (active_ || !settled_ || steps_.empty()) return;
  current_ = steps_.front();
  steps_.pop_front();
  active_ = true;
  edges_done_ = 0;
  bits_ = 0;
  awaiting_follow_ = false;
}

// One reaction of the PC to the lines as they are now.
void ScriptedPc::step() {
  begin_step();
  if (!active_) return;
  const int pc_clock = (pc_ & PC_CLOCK) != 0 ? 1 : 0;
  const int handheld_clock = (status_ & HANDHELD_CLOCK) != 0 ? 1 : 0;
  if (current_.sending) {
    if (awaiting_follow_) {
      if (handheld_clock != pc_clock) return;
      awaiting_follow_ = false;
      if (++edges_done_ == 8) {
        active_ = false;
        settled_ = false;
        return;
      }
    }
    // Next edge: the bit with the clock's new level in one change.
    const int bit = (current_.value >> (7 - edges_done_)) & 1;
    const int clock = edges_done_ % 2 == 0 ? 0 : 1;
    pc_ = static_cast<std::uint8_t>((bit != 0 ? PC_DATA : 0) | (clock != 0 ? PC_CLOCK : 0));
    awaiting_follow_ = true;
    return;
  }
  // Receiving: follow an edge of the handheld's clock, taking its data.
  if (handheld_clock == pc_clock) return;
  const int bit = (status_ & HANDHELD_DATA) != 0 ? 1 : 0;
  data_at_edges_.push_back(bit);
  bits_ = (bits_ << 1) | static_cast<unsigned>(bit);
  pc_ = static_cast<std::uint8_t>(handheld_clock != 0 ? PC_CLOCK : 0);
  if (++edges_done_ == 8) {
    received_.push_back(static_cast<std::uint8_t>(bits_));
    active_ = false;
    settled_ = false;
  }
}

std::uint8_t ScriptedPc::read_pc() {
  // This reading returns the levels unchanged and only then lets the next byte start.
  if (!active_ && !settled_) {
    settled_ = true;
    return pc_;
  }
  step();
  return pc_;
}

}  // namespace simtest
