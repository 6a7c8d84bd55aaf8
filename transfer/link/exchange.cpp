// The reliable exchange: a block is tried until it passes, Esc is looked for
// before every attempt, and what no retry can cure leaves by the failure
// escape.
#include "transfer/link/exchange.h"

#include <optional>

#include "platform/dos/keyboard.h"
#include "transfer/link/direction.h"
#include "transfer/link/line.h"
#include "transfer/link/link_call.h"
#include "transfer/link/link_state.h"

namespace qx {
namespace {

void poll_escape_key() {
  if (!dos::take_escape()) return;
  user_aborted = true;
  fail(OUTCOME_QUIET);
}


// A block refused for its length leaves its sender in the middle of the
// frame. Its remaining bytes would be read as the sync and acknowledgement of
// the next exchange, and the block that exchange sends would then be taken
// for delivered though the sender never received it: the next request's
// answer would be the answer to an earlier one. The line is left alone until
// the sender's own edge timeout has given the frame up; a wait of N ticks
// lasts at least N - 1 tick periods, the sender's at most EDGE_TIMEOUT_TICKS.
constexpr std::uint32_t FRAME_GIVE_UP_TICKS = EDGE_TIMEOUT_TICKS + 2;

// The bytes of a frame beside its data: the two sync bytes, the length, the
// checksum and the acknowledgement.
constexpr std::size_t FRAME_BYTES = 6;

std::uint32_t connection_limit = NO_CONNECTION_LIMIT;
bool limit_passed = false;

// The connection limit bounds the exchange as a whole, inside the line's
// waits as well as between attempts. Without a limit there is no bound.
std::optional<ExchangeBound> bound_of_exchange(std::size_t length) {
  if (connection_limit == NO_CONNECTION_LIMIT) return std::nullopt;
  return std::optional<ExchangeBound>(std::in_place, connection_limit, length + FRAME_BYTES);
}

std::size_t exchange(std::uint8_t* buffer, std::size_t length, Direction direction) {
  const std::optional<ExchangeBound> bound = bound_of_exchange(length);
  for (;;) {
    poll_escape_key();
    if (ExchangeBound::passed()) {
      limit_passed = true;
      fail(OUTCOME_COMMS);
    }
    std::size_t received = 0;
    const bool sending = direction == Direction::send;
    const int result = sending ? link_send(buffer, length) : link_receive(buffer, length, &received);
    switch (result) {
      case LINK_OK:
        return sending ? length : received;
      case LINK_NO_SYNC:
      case LINK_BAD_BLOCK:
        break;
      case LINK_TIMEOUT:
        link_pause();
        break;
      case LINK_TOO_LONG:
        if (!sending) delay_ticks(FRAME_GIVE_UP_TICKS);
        fail(OUTCOME_COMMS);
      default:
        fail(OUTCOME_COMMS);
    }
  }
}

}  // namespace

void set_connection_limit(std::uint32_t ticks) { connection_limit = ticks; }
std::uint32_t connection_limit_in_force() { return connection_limit; }
bool connection_limit_passed() { return limit_passed; }

// exchange only reads the buffer when it sends.
void send_block(const std::uint8_t* buffer, std::size_t length) {
  exchange(const_cast<std::uint8_t*>(buffer), length, Direction::send);
}

std::size_t receive_block(std::uint8_t* buffer, std::size_t capacity) {
  return exchange(buffer, capacity, Direction::fetch);
}

}  // namespace qx
