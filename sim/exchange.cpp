/*
 * Carries one block at a time over the cable by repeating the framer's attempts until one
 * succeeds. Sending and receiving use the same loop: number the block, try it, and let
 * after_failure choose between another round and an exception. Both directions advance one
 * counter, so the numbers run through the whole conversation.
 */
#include "sim/exchange.h"

namespace sim {
namespace {

const char* result_name(int result) {
  switch (result) {
    case BLOCK_TOO_LONG: return "too long";
    case BLOCK_TIMEOUT: return "timeout";
    case BLOCK_BAD: return "bad block";
    case BLOCK_NO_SYNC: return "no sync";
    default: return "ok";
  }
}

}  // namespace

Exchanger::Exchanger(Framer& framer, HandheldLine& line, dos::Clock& clock,
                     std::uint32_t give_up_ticks, std::ostream* log)
    : framer_(framer), line_(line), clock_(clock), give_up_ticks_(give_up_ticks), log_(log) {}

// Returning means that the caller tries again; giving up is done by throwing. Failed syncs are
// left out of the log because a wait for a silent PC yields one after another.
void Exchanger::after_failure(int result, std::uint32_t start, bool limited, const char* what) {
  if (log_ != nullptr && result != BLOCK_NO_SYNC) {
    *log_ << "corvantix-sim: block " << blocks_passed_ + 1 << " " << what << ": " << result_name(result)
          << std::endl;
  }
  if (result == BLOCK_TOO_LONG) {
    throw ExchangeFailed{"the PC announced a block longer than expected"};
  }
  if (result == BLOCK_TIMEOUT) {
    line_.delay(BACKOFF_TICKS);
    line_.rest();
  }
  // The time runs from before the first attempt and is looked at only after a failed one, so it
  // does not cut short an attempt under way.
  if (limited && ticks_elapsed(start, clock_.ticks(), give_up_ticks_)) {
    throw ExchangeFailed{std::string("no answer from the PC (") + what + ")"};
  }
}

void Exchanger::send(const std::uint8_t* data, std::size_t length) {
  const std::uint32_t start = clock_.ticks();
  for (;;) {
    // A retry keeps its number, since the counter moves only after BLOCK_OK.
    const int result = framer_.send_block(blocks_passed_ + 1, data, length);
    if (result == BLOCK_OK) break;
    after_failure(result, start, true, "send");
  }
  ++blocks_passed_;
  if (log_ != nullptr) {
    *log_ << "corvantix-sim: block " << blocks_passed_ << " sent, " << length << " bytes" << std::endl;
  }
}

std::size_t Exchanger::receive(std::uint8_t* buffer, std::size_t capacity) {
  return receive_within(buffer, capacity, true);
}

std::size_t Exchanger::wait_for_block(std::uint8_t* buffer, std::size_t capacity) {
  return receive_within(buffer, capacity, false);
}

std::size_t Exchanger::receive_within(std::uint8_t* buffer, std::size_t capacity, bool limited) {
  const std::uint32_t start = clock_.ticks();
  std::size_t length = 0;
  for (;;) {
    const int result = framer_.receive_block(blocks_passed_ + 1, buffer, capacity, length);
    if (result == BLOCK_OK) break;
    after_failure(result, start, limited, "receive");
  }
  ++blocks_passed_;
  if (log_ != nullptr) {
    *log_ << "corvantix-sim: block " << blocks_passed_ << " received, " << length << " bytes" << std::endl;
  }
  return length;
}

}  // namespace sim
