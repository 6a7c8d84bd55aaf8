#pragma once
#include <cstddef>
#include <cstdint>

#include "sim/faults.h"
#include "sim/line.h"

// One attempt at a block, from the handheld's side of the frame. The
// receiver opens with 0x5A, the sender answers 0xA5 and sends the 16-bit
// length (low byte first), the data and the checksum (the two's complement
// of the sum of the length and data bytes); the receiver acknowledges with
// the checksum as it got it.
namespace sim {

enum BlockResult : int {
  BLOCK_OK = 0,
  BLOCK_TOO_LONG = 1,  // receive: the length announced exceeds the capacity
  BLOCK_TIMEOUT = 2,   // the PC stopped following after the sync exchange
  BLOCK_BAD = 3,       // receive: bad checksum; send: no acknowledgement
  BLOCK_NO_SYNC = 6,   // a wrong sync byte, or either sync byte cut off
};

constexpr std::uint8_t SYNC_READY = 0x5A;
constexpr std::uint8_t SYNC_REPLY = 0xA5;

class Framer {
 public:
  Framer(HandheldLine& line, FaultPlan& faults) : line_(line), faults_(faults) {}

  // block_number counts the blocks that passed before this one, from 1;
  // it selects the faults that may fire.
  int send_block(std::uint64_t block_number, const std::uint8_t* data, std::size_t length);
  // length receives the number of data bytes that arrived.
  int receive_block(std::uint64_t block_number, std::uint8_t* buffer, std::size_t capacity,
                    std::size_t& length);

 private:
  void send_with(const ByteFault& fault, std::uint8_t value);
  void send(Phase phase, std::uint32_t index, std::uint8_t value);
  std::uint8_t receive(Phase phase, std::uint32_t index);

  HandheldLine& line_;
  FaultPlan& faults_;
};

}  // namespace sim
