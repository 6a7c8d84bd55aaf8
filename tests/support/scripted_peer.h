#pragma once
// A handheld played inside the test process on the fake clock. The peer reacts to every write of the PC's lines and
// every reading of its own, as a peer that is always fast would, and works
// through a script of byte steps; at the end of its script it is silent.
#include <gtest/gtest.h>

#include <cstddef>
#include <cstdint>
#include <deque>
#include <vector>

#include "platform/dos/keyboard.h"
#include "platform/port/port.h"
#include "tests/support/fake_clock.h"
#include "tests/support/fakes_in_force.h"
#include "tests/support/lines_at_rest.h"
#include "transfer/link/link_call.h"

namespace test_support {

using test_support::FakeClock;

struct PeerStep {
  enum Kind { SEND, RECEIVE, PAUSE } kind;
  std::uint8_t value = 0;   // SEND
  int edges = 8;            // a byte step cut short makes or follows only this many edges
  std::uint32_t ticks = 0;  // PAUSE: holds its lines, then rests with its clock high
  // SEND, RECEIVE: a slow peer makes each edge of the byte, a lead or a
  // follow, this many clock steps after it could.
  std::uint64_t edge_delay = 0;
};
using PeerScript = std::vector<PeerStep>;

inline PeerStep sends(std::uint8_t value) { return {PeerStep::SEND, value}; }
inline PeerStep receives() { return {PeerStep::RECEIVE}; }
inline PeerStep pauses(std::uint32_t ticks) { return {PeerStep::PAUSE, 0, 0, ticks}; }

inline std::uint8_t checksum_of(const std::vector<std::uint8_t>& data) {
  auto sum = static_cast<unsigned>((data.size() & 0xFF) + (data.size() >> 8));
  for (std::uint8_t byte : data) sum += byte;
  return static_cast<std::uint8_t>(0x100 - (sum & 0xFF));
}

// The peer's part in a block that the PC sends: it opens with 0x5A, takes
// the frame and acknowledges with ack.
inline PeerScript receiver_of_block(std::size_t data_length, std::uint8_t ack) {
  PeerScript script{sends(qx::SYNC_READY)};
  script.insert(script.end(), data_length + 4, receives());
  script.push_back(sends(ack));
  return script;
}

// The peer's part in a block that the PC receives: the frame as given, then
// the acknowledgement.
inline PeerScript sender_of_frame(const std::vector<std::uint8_t>& frame) {
  PeerScript script{receives()};
  for (std::uint8_t byte : frame) script.push_back(sends(byte));
  script.push_back(receives());
  return script;
}

inline std::vector<std::uint8_t> frame_of(const std::vector<std::uint8_t>& data) {
  std::vector<std::uint8_t> frame{qx::SYNC_REPLY, static_cast<std::uint8_t>(data.size() & 0xFF),
                                  static_cast<std::uint8_t>(data.size() >> 8)};
  for (std::uint8_t byte : data) frame.push_back(byte);
  frame.push_back(checksum_of(data));
  return frame;
}

// The script with every `every`-th byte step, from the first, slowed to
// edges `edge_delay` clock steps late.
inline PeerScript slowed(PeerScript script, std::uint64_t edge_delay, std::size_t every = 1) {
  for (std::size_t i = 0; i < script.size(); i += every) script[i].edge_delay = edge_delay;
  return script;
}

// The script up to its byte step `step`, which makes or follows only
// `edges` edges; the peer is silent after it.
inline PeerScript cut(PeerScript script, std::size_t step, int edges) {
  script.resize(step + 1);
  script[step].edges = edges;
  return script;
}

class ScriptedPeer : public port::Port {
 public:
  struct Edge {
    std::uint64_t at;
    int clock;
    int data;
  };

  explicit ScriptedPeer(FakeClock& clock) : clock_(clock) {}

  void play(const PeerScript& script) { script_.insert(script_.end(), script.begin(), script.end()); }

  void write_data(std::uint8_t value) override {
    pc_writes.push_back(value);
    if (((pc_lines_ ^ value) & 0x02) != 0) pc_edges.push_back({clock_.now(), (value >> 1) & 1, value & 1});
    pc_lines_ = value;
    advance();
  }

  std::uint8_t read_status() override {
    advance();
    ++readings_since_follow_;
    return static_cast<std::uint8_t>(own_data_ << 4 | own_clock_ << 5);
  }

  std::uint8_t pc_lines() const { return pc_lines_; }
  bool script_done() const { return script_.empty(); }

  std::vector<std::uint8_t> pc_writes;  // every write of the PC's lines
  std::vector<Edge> pc_edges;           // every change of the PC's clock
  std::vector<std::uint8_t> received;   // whole bytes taken from the PC
  std::size_t bytes_sent = 0;           // whole bytes sent and followed

 private:
  int pc_clock() const { return (pc_lines_ >> 1) & 1; }
  int pc_data() const { return pc_lines_ & 1; }

  void next_step() {
    script_.pop_front();
    edges_ = 0;
    bits_ = 0;
    pause_started_ = false;
    edge_awaited_ = false;
  }

  // Whether the edge that the step can make now is due: at once, or
  // edge_delay steps after it first could be made.
  bool edge_due(const PeerStep& step) {
    if (step.edge_delay == 0) return true;
    if (!edge_awaited_) {
      edge_awaited_ = true;
      edge_due_at_ = clock_.now() + step.edge_delay;
    }
    if (clock_.now() < edge_due_at_) return false;
    edge_awaited_ = false;
    return true;
  }

  void advance() {
    while (!script_.empty()) {
      PeerStep& step = script_.front();
      if (step.kind == PeerStep::PAUSE) {
        if (!pause_started_) {
          pause_started_ = true;
          pause_until_ = clock_.now() + step.ticks * FakeClock::STEPS_PER_TICK;
        }
        if (clock_.now() < pause_until_) return;
        own_clock_ = 1;
        next_step();
      } else if (step.kind == PeerStep::RECEIVE) {
        if (edges_ == step.edges) {
          next_step();
          continue;
        }
        if (pc_clock() == own_clock_) return;
        if (!edge_due(step)) return;
        bits_ = bits_ << 1 | pc_data();
        own_clock_ = pc_clock();
        if (++edges_ == 8) {
          received.push_back(static_cast<std::uint8_t>(bits_));
          // A real peer makes its turnaround here; this one only lets the
          // PC read the follow once before it leads.
          readings_since_follow_ = 0;
          followed_last_ = true;
          next_step();
        }
      } else {
        if (edges_ == step.edges && step.edges < 8) {
          next_step();
          continue;
        }
        if (pc_clock() != own_clock_) return;  // the last edge is not followed yet
        if (edges_ == 8) {
          ++bytes_sent;
          next_step();
          continue;
        }
        if (followed_last_ && readings_since_follow_ == 0) return;
        if (!edge_due(step)) return;
        followed_last_ = false;
        own_data_ = (step.value >> (7 - edges_)) & 1;
        own_clock_ ^= 1;
        ++edges_;
        return;
      }
    }
  }

  FakeClock& clock_;
  std::deque<PeerStep> script_;
  std::uint8_t pc_lines_ = 0x02;
  int own_clock_ = 1;
  int own_data_ = 0;
  int edges_ = 0;
  int bits_ = 0;
  bool pause_started_ = false;
  std::uint64_t pause_until_ = 0;
  bool edge_awaited_ = false;
  std::uint64_t edge_due_at_ = 0;
  bool followed_last_ = false;
  unsigned readings_since_follow_ = 0;
};

// A test's own link: the scripted peer on the port, the fake clock, no keys,
// and lines that have rested.
class LinkFixture : public ::testing::Test {
 protected:
  void SetUp() override {
    lines_at_rest();
    clock.sleeps.clear();
    clock.tick_reads = 0;
  }

  FakeClock clock;
  ScriptedPeer peer{clock};
  dos::ScriptedKeyboard keys{""};

 private:
  FakesInForce fakes_{clock, peer, keys, nullptr};  // last: in force once the rest exists, gone before it
};

}  // namespace test_support
