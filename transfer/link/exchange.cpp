// The reliable exchange: a block is tried until it passes, Esc is looked for
// before every attempt, and what no retry can cure leaves by the failure
// escape.
#include "transfer/link/exchange.h"

#include <optional>
#include <vector>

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


// The last block that passed from the PC, kept for a peer that lost it: a
// request taken as a block of an operation the peer was still finishing.
std::vector<std::uint8_t> last_sent;

// How many times one receive sends the last block again before it fails:
// each time the peer was found waiting to receive instead of answering.
constexpr int MAX_RESENDS = 4;

// A peer waiting to receive when the PC waits for its answer has not got
// the PC's last block as it was meant; it is sent again, once per finding.
void resend_last_block(int& resends) {
  if (last_sent.empty()) return;
  if (++resends > MAX_RESENDS) fail(OUTCOME_COMMS);
  if (link_send(last_sent.data(), last_sent.size()) == LINK_TIMEOUT) link_pause();
}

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
  int resends = 0;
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
        if (!sending) return received;
        last_sent.assign(buffer, buffer + length);
        return length;
      case LINK_PEER_RECEIVING:
        resend_last_block(resends);
        break;
      case LINK_NO_SYNC:
      case LINK_BAD_BLOCK:
        break;
      case LINK_TIMEOUT:
        link_pause();
        break;
      case LINK_TOO_LONG:
        // The sender is left in the middle of its frame: its remaining
        // bytes would be read as the next exchange's sync and answer.
        if (!sending) delay_ticks(FRAME_GIVE_UP_TICKS);
        fail(OUTCOME_COMMS);
      default:
        fail(OUTCOME_COMMS);
    }
  }
}

}  // namespace

void forget_last_block() { last_sent.clear(); }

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
