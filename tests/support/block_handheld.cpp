/*
 * A state machine over role_, driven byte by byte: byte_to_send offers a byte, byte_sent moves on
 * once it has gone, byte_received takes one from the PC and byte_abandoned backs out. A block of
 * the handheld's own stays at the front of blocks_ until it is acknowledged or given up, so a
 * failed try sends the same one again.
 */
#include "tests/support/block_handheld.h"

#include "tests/support/fatal_check.h"
#include "transfer/link/link_call.h"

namespace test_support {
namespace {

constexpr int ATTEMPTS_PER_BLOCK = 3;

}  // namespace

Bytes frame_of(const Bytes& data) {
  Bytes frame{qx::SYNC_REPLY, static_cast<std::uint8_t>(data.size() & 0xFF),
              static_cast<std::uint8_t>(data.size() >> 8)};
  // The sum leaves out the sync byte. Data of one byte 0x10 gives 01 + 00 + 10 = 0x11, so the
  // checksum is 0xEF and the whole comes to 0 modulo 256.
  std::uint8_t sum = static_cast<std::uint8_t>(frame[1] + frame[2]);
  for (std::uint8_t byte : data) {
    frame.push_back(byte);
    sum = static_cast<std::uint8_t>(sum + byte);
  }
  frame.push_back(static_cast<std::uint8_t>(-sum));
  return frame;
}

std::optional<std::uint8_t> BlockHandheld::byte_to_send() {
  switch (role_) {
    case Role::waiting:
      if (pc_waits_for_block_) return std::nullopt;  // it asked for one this handheld does not have
      role_ = Role::receiving;
      incoming_.clear();
      return qx::SYNC_READY;
    case Role::sending: return frame_[at_];
    case Role::acknowledging: return ack_;
    default: return std::nullopt;  // the PC leads
  }
}

void BlockHandheld::byte_sent() {
  if (role_ == Role::sending) {
    if (++at_ == frame_.size()) role_ = Role::awaiting_ack;
  } else if (role_ == Role::acknowledging) {
    record(true, Bytes(incoming_.begin() + 3, incoming_.end() - 1));
    role_ = Role::waiting;
    pc_waits_for_block_ = false;
  }
}

void BlockHandheld::byte_received(std::uint8_t value) {
  switch (role_) {
    case Role::awaiting_ack:  // any value acknowledges, as at the PC's end
      record(false, std::move(blocks_.front()));
      blocks_.pop_front();
      attempts_ = 0;
      role_ = Role::waiting;
      pc_waits_for_block_ = false;
      return;
    case Role::receiving:
      incoming_.push_back(value);
      // Role goes back to waiting and take_pc_byte sees the value, so a PC that opened to receive
      // at the same moment still gets its block.
      if (incoming_[0] != qx::SYNC_REPLY) break;  // not a block after all
      if (incoming_.size() >= 4) {
        // Length bytes 2C 01 mean 300, and the frame is whole at 304 bytes: sync, two length
        // bytes, data, checksum.
        const std::size_t length = incoming_[1] | static_cast<std::size_t>(incoming_[2]) << 8;
        if (incoming_.size() == length + 4) {
          std::uint8_t sum = 0;
          for (std::size_t i = 1; i < incoming_.size(); ++i) sum = static_cast<std::uint8_t>(sum + incoming_[i]);
          check(sum == 0, "QX sent a block whose checksum does not add up");
          check(length > 0, "QX sent an empty block");
          // The block's own checksum byte goes back as its acknowledgement.
          ack_ = incoming_.back();
          role_ = Role::acknowledging;
        }
      }
      return;
    case Role::sending:
      give_up_block();  // the PC left this block and leads a byte of its own
      break;
    case Role::acknowledging:
    case Role::waiting:
      break;
  }
  role_ = Role::waiting;
  take_pc_byte(value);
}

void BlockHandheld::take_pc_byte(std::uint8_t value) {
  if (value != qx::SYNC_READY) return;  // a stray byte
  pc_waits_for_block_ = true;
  // With no block left, pc_waits_for_block_ stays set, which keeps byte_to_send silent and is what
  // finished() looks for.
  if (!blocks_.empty()) start_sending();
}

void BlockHandheld::byte_abandoned() {
  if (role_ == Role::sending || role_ == Role::awaiting_ack) {
    give_up_block();
  } else {
    // A received block whose acknowledgement did not go out is not recorded, as byte_sent does
    // that.
    role_ = Role::waiting;
  }
}

void BlockHandheld::record(bool from_pc, Bytes data) {
  passed_.push_back({from_pc, std::move(data)});
  if (on_passed) on_passed(passed_.back());
}

void BlockHandheld::start_sending() {
  frame_ = frame_of(blocks_.front());
  at_ = 0;
  role_ = Role::sending;
}

void BlockHandheld::give_up_block() {
  role_ = Role::waiting;
  pc_waits_for_block_ = false;
  if (++attempts_ >= ATTEMPTS_PER_BLOCK) {
    blocks_.pop_front();
    attempts_ = 0;
  }
}

}  // namespace test_support
