#pragma once
#include <cstddef>
#include <cstdint>
#include <deque>
#include <functional>
#include <optional>
#include <vector>

#include "tests/support/fake_line.h"

namespace test_support {

using Bytes = std::vector<std::uint8_t>;

// A handheld at the block level: each time the PC opens a block to receive
// (its 0x5A), it sends the next of its blocks, framed; each time the PC waits
// to send, it opens with 0x5A, takes the block and acknowledges it. A block
// of its own that does not pass three times is dropped, as a handheld gives
// up. The blocks the PC sends must be framed correctly: a bad checksum or an
// empty block is a fault of QX.
class BlockHandheld : public PeerBytes {
 public:
  explicit BlockHandheld(std::vector<Bytes> blocks) : blocks_(blocks.begin(), blocks.end()) {}
  std::optional<std::uint8_t> byte_to_send() override;
  void byte_sent() override;
  void byte_received(std::uint8_t value) override;
  void byte_abandoned() override;
  bool leads_at_once() override { return role_ == Role::sending || role_ == Role::acknowledging; }

  // Every block given or dropped, and the PC waiting for another.
  bool finished() const { return blocks_.empty() && pc_waits_for_block_ && role_ == Role::waiting; }

  // The blocks that passed, both ways, in the order they passed.
  struct Passed {
    bool from_pc;
    Bytes data;
  };
  const std::vector<Passed>& passed() const { return passed_; }
  // Called as each block passes, while the PC waits for the next one.
  std::function<void(const Passed&)> on_passed;

 private:
  enum class Role { waiting, sending, awaiting_ack, receiving, acknowledging };
  void start_sending();
  void give_up_block();
  void take_pc_byte(std::uint8_t value);
  void record(bool from_pc, Bytes data);

  std::deque<Bytes> blocks_;
  Role role_ = Role::waiting;
  bool pc_waits_for_block_ = false;
  Bytes frame_;
  std::size_t at_ = 0;
  int attempts_ = 0;
  Bytes incoming_;
  std::uint8_t ack_ = 0;
  std::vector<Passed> passed_;
};

// The frame of a block as its sender puts it on the line after the sync:
// 0xA5, the length low and high, the data, the checksum.
Bytes frame_of(const Bytes& data);

}  // namespace test_support
