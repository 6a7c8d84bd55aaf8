#pragma once
#include <cstddef>
#include <cstdint>
#include <ostream>
#include <string>

#include "sim/framing.h"

// Blocks tried again and again until they pass, as the PC does: a failed
// sync or a bad block is tried again at once, a timeout inside a block after
// a pause of 9 ticks with the clock high. Unlike the PC, the handheld gives
// up on a block after a set time, and a block announced longer than its
// buffer is not tried again.
namespace sim {

struct ExchangeFailed {
  std::string reason;
};

class Exchanger {
 public:
  // log, when given, gets a line for every block exchanged and every failed
  // attempt.
  Exchanger(Framer& framer, HandheldLine& line, dos::Clock& clock, std::uint32_t give_up_ticks,
            std::ostream* log);

  void send(const std::uint8_t* data, std::size_t length);
  // Returns the number of data bytes that arrived.
  std::size_t receive(std::uint8_t* buffer, std::size_t capacity);
  // As receive, but waits without limit: for the next request.
  std::size_t wait_for_block(std::uint8_t* buffer, std::size_t capacity);

  std::uint64_t blocks_passed() const { return blocks_passed_; }

 private:
  std::size_t receive_within(std::uint8_t* buffer, std::size_t capacity, bool limited);
  // Acts on the result of a failed attempt; throws when giving up.
  void after_failure(int result, std::uint32_t start, bool limited, const char* what);

  Framer& framer_;
  HandheldLine& line_;
  dos::Clock& clock_;
  std::uint32_t give_up_ticks_;
  std::ostream* log_;
  std::uint64_t blocks_passed_ = 0;
};

}  // namespace sim
