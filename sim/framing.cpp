/*
 * Plays the handheld's part in one attempt at a block, sending or receiving, and turns its outcome
 * into a BlockResult. Each attempt first arms a fault, then goes through sync, length, data,
 * checksum and acknowledgement, asking the fault plan about each byte. The local phase is moved on
 * before each step, because the catch block derives the result from it. Retrying is left to the
 * caller.
 */
#include "sim/framing.h"

namespace sim {
namespace {

constexpr std::uint16_t TOO_LONG_LENGTH = 0xFFFF;

// The phase a timeout cuts off decides the result, as at the PC's end.
int timeout_result(Phase phase, Direction direction) {
  if (phase == Phase::sync) return BLOCK_NO_SYNC;
  // The whole block went out but nothing confirmed it, so it counts as bad and not as a timeout.
  if (phase == Phase::ack && direction == Direction::send) return BLOCK_BAD;
  return BLOCK_TIMEOUT;
}

}  // namespace

void Framer::send_with(const ByteFault& fault, std::uint8_t value) {
  line_.send_byte(static_cast<std::uint8_t>(value ^ fault.flip_mask), fault.stall_ticks);
}

void Framer::send(Phase phase, std::uint32_t index, std::uint8_t value) {
  send_with(faults_.at(phase, index), value);
}

// The mask is applied after the byte has arrived, so the PC's signal is untouched and only the
// handheld sees the change.
std::uint8_t Framer::receive(Phase phase, std::uint32_t index) {
  const ByteFault fault = faults_.at(phase, index);
  return static_cast<std::uint8_t>(line_.receive_byte(fault.stall_ticks) ^ fault.flip_mask);
}

int Framer::send_block(std::uint64_t block_number, const std::uint8_t* data,
                       std::size_t length) {
  faults_.begin_attempt(block_number, Direction::send);
  Phase phase = Phase::sync;
  try {
    if (receive(Phase::sync, 0) != SYNC_READY) {
      line_.delay(BACKOFF_TICKS);
      line_.rest();
      return BLOCK_NO_SYNC;
    }
    send(Phase::sync, 1, SYNC_REPLY);

    phase = Phase::length;
    std::uint16_t announced = static_cast<std::uint16_t>(length);
    // Fetched once and used twice, for the announced length and for the low byte itself: asking
    // again would find the fault already fired.
    const ByteFault length_fault = faults_.at(Phase::length, 0);
    if (length_fault.announce_too_long) announced = TOO_LONG_LENGTH;
    const auto low = static_cast<std::uint8_t>(announced & 0xFF);
    const auto high = static_cast<std::uint8_t>(announced >> 8);
    // Sums the bytes as meant, before a fault flips them on the line, so a flipped byte no longer
    // agrees with the checksum.
    std::uint8_t sum = static_cast<std::uint8_t>(low + high);
    send_with(length_fault, low);
    send(Phase::length, 1, high);

    phase = Phase::data;
    for (std::size_t i = 0; i < length; ++i) {
      send(Phase::data, static_cast<std::uint32_t>(i), data[i]);
      sum = static_cast<std::uint8_t>(sum + data[i]);
    }

    phase = Phase::checksum;
    // Data 01 02 03 has length bytes 03 00, a sum of 9 and so the checksum F7.
    send(Phase::checksum, 0, static_cast<std::uint8_t>(-sum));

    phase = Phase::ack;
    receive(Phase::ack, 0);  // any value is taken as the acknowledgement
    return BLOCK_OK;
  } catch (const LineTimeout&) {
    line_.rest();
    return timeout_result(phase, Direction::send);
  }
}

int Framer::receive_block(std::uint64_t block_number, std::uint8_t* buffer,
                          std::size_t capacity, std::size_t& length) {
  faults_.begin_attempt(block_number, Direction::receive);
  // Stays 0 unless the block passes, even though a failed attempt may already have written into
  // buffer.
  length = 0;
  Phase phase = Phase::sync;
  try {
    send(Phase::sync, 0, SYNC_READY);
    if (receive(Phase::sync, 1) != SYNC_REPLY) {
      line_.delay(BACKOFF_TICKS);
      line_.rest();
      return BLOCK_NO_SYNC;
    }

    phase = Phase::length;
    const std::uint8_t low = receive(Phase::length, 0);
    const std::uint8_t high = receive(Phase::length, 1);
    std::uint8_t sum = static_cast<std::uint8_t>(low + high);
    const std::size_t announced = static_cast<std::size_t>(low) | (static_cast<std::size_t>(high) << 8);
    // Checked before the first data byte is stored, which keeps the loop below inside the buffer.
    if (announced > capacity) {
      line_.rest();
      return BLOCK_TOO_LONG;
    }

    phase = Phase::data;
    for (std::size_t i = 0; i < announced; ++i) {
      buffer[i] = receive(Phase::data, static_cast<std::uint32_t>(i));
      sum = static_cast<std::uint8_t>(sum + buffer[i]);
    }

    phase = Phase::checksum;
    const std::uint8_t checksum = receive(Phase::checksum, 0);
    sum = static_cast<std::uint8_t>(sum + checksum);
    // Sum and checksum cancel out modulo 256: 09 + F7 = 100 hex, which leaves 0 in the byte.
    if (sum != 0) {
      line_.delay(BACKOFF_TICKS);
      line_.rest();
      return BLOCK_BAD;
    }

    phase = Phase::ack;
    send(Phase::ack, 0, checksum);
    length = announced;
    return BLOCK_OK;
  } catch (const LineTimeout&) {
    line_.rest();
    return timeout_result(phase, Direction::receive);
  }
}

}  // namespace sim
