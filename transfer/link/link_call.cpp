// Framed blocks: the receiver opens with SYNC_READY, the sender answers
// SYNC_REPLY and sends the length, the data and the checksum, and the
// receiver acknowledges with the checksum it got.
#include "transfer/link/link_call.h"

#include "transfer/link/line.h"

namespace qx {
namespace {

constexpr std::size_t MAX_BLOCK_LENGTH = 0xFFFF;

// Each operation notes what a line timeout means for the step it is in.
int send_operation(const std::uint8_t* buffer, std::size_t length) {
  if (length > MAX_BLOCK_LENGTH) return LINK_TOO_LONG;  // its length cannot be framed
  int if_cut_off = LINK_NO_SYNC;
  try {
    const std::uint8_t sync = line_receive_byte();
    delay_ticks(TURNAROUND_TICKS);
    if (sync != SYNC_READY) {
      delay_ticks(BACKOFF_TICKS);
      return LINK_NO_SYNC;
    }
    line_send_byte(SYNC_REPLY);
    if_cut_off = LINK_TIMEOUT;
    const auto low = static_cast<std::uint8_t>(length & 0xFF);
    const auto high = static_cast<std::uint8_t>(length >> 8);
    std::uint8_t sum = static_cast<std::uint8_t>(low + high);
    line_send_byte(low);
    line_send_byte(high);
    for (std::size_t i = 0; i < length; ++i) {
      line_send_byte(buffer[i]);
      sum = static_cast<std::uint8_t>(sum + buffer[i]);
    }
    line_send_byte(static_cast<std::uint8_t>(-sum));
    if_cut_off = LINK_BAD_BLOCK;
    line_receive_byte();  // the acknowledgement: any value will do
    return LINK_OK;
  } catch (const LineTimeout&) {
    return if_cut_off;
  }
}

// What a sync answer other than 0xA5 means. A 0x5A behind which the peer's
// clock stays still is a peer waiting to receive; anything else is a sender
// whose frame went wrong, given time to give it up.
int wrong_sync_reply(std::uint8_t reply) {
  if (reply == SYNC_READY && !peer_clock_leaves_within(1, PEER_SENDING_WATCH_TICKS)) return LINK_PEER_RECEIVING;
  delay_ticks(FRAME_GIVE_UP_TICKS);
  return LINK_NO_SYNC;
}

// The PC's 0x5A cut off after the peer had followed some of its edges. A
// peer that sends its own 0x5A at the same moment (it waits to receive too)
// takes the PC's edges for its follows and the PC takes its edges for
// follows, until one end looks too late and both time out together; were
// both to try again at once, they would meet the same way for ever. So the
// PC, its clock back at rest, listens for the peer's next byte instead: the
// 0x5A of a peer that waits to receive, or nothing from one that is gone.
int listen_after_meeting() {
  put_lines(0, 1);
  try {
    const std::uint8_t opening = line_receive_byte();
    return wrong_sync_reply(opening);
  } catch (const LineTimeout&) {
    return LINK_NO_SYNC;
  }
}

int receive_operation(std::uint8_t* buffer, std::size_t capacity, std::size_t* received) {
  int if_cut_off = LINK_NO_SYNC;
  try {
    try {
      line_send_byte(SYNC_READY);
    } catch (const LineTimeout& timeout) {
      if (timeout.edges_followed > 0) return listen_after_meeting();
      throw;
    }
    // A peer that followed the whole 0x5A and does not begin its answer
    // within an edge timeout is not a sender: it waits to receive as well.
    if_cut_off = LINK_PEER_RECEIVING;
    await_peer_clock(0);
    if_cut_off = LINK_NO_SYNC;
    const std::uint8_t reply = line_receive_byte();
    if (reply != SYNC_REPLY) return wrong_sync_reply(reply);
    if_cut_off = LINK_TIMEOUT;
    const std::uint8_t low = line_receive_byte();
    const std::uint8_t high = line_receive_byte();
    std::uint8_t sum = static_cast<std::uint8_t>(low + high);
    const std::size_t length = static_cast<std::size_t>(high) << 8 | low;
    if (capacity < length) return LINK_TOO_LONG;
    for (std::size_t i = 0; i < length; ++i) {
      buffer[i] = line_receive_byte();
      sum = static_cast<std::uint8_t>(sum + buffer[i]);
    }
    const std::uint8_t checksum = line_receive_byte();
    sum = static_cast<std::uint8_t>(sum + checksum);
    if (sum != 0) {
      delay_ticks(FRAME_GIVE_UP_TICKS);
      return LINK_BAD_BLOCK;
    }
    delay_ticks(TURNAROUND_TICKS);
    line_send_byte(checksum);
    if (received != nullptr) *received = length;
    return LINK_OK;
  } catch (const LineTimeout&) {
    return if_cut_off;
  }
}

}  // namespace

int link_call(std::uint16_t operation, std::uint8_t* buffer, std::size_t length, std::size_t* received) {
  int result = LINK_OK;
  switch (operation & 0xFF) {
    case LINK_SEND & 0xFF:
      result = send_operation(buffer, length);
      break;
    case LINK_RECEIVE & 0xFF:
      result = receive_operation(buffer, length, received);
      break;
    case LINK_OPEN & 0xFF:
    case LINK_CLOSE & 0xFF:
      break;
    case LINK_PAUSE & 0xFF:
      delay_ticks(BACKOFF_TICKS);
      break;
    default:
      result = LINK_BAD_OPERATION;
      break;
  }
  // The end step of every way out: the PC's clock high, its data low.
  put_lines(0, 1);
  return result;
}

// link_call writes into the buffer only when it receives.
int link_send(const std::uint8_t* buffer, std::size_t length) {
  return link_call(LINK_SEND, const_cast<std::uint8_t*>(buffer), length);
}

int link_receive(std::uint8_t* buffer, std::size_t capacity, std::size_t* received) {
  return link_call(LINK_RECEIVE, buffer, capacity, received);
}

void link_open() { link_call(LINK_OPEN, nullptr, 0); }
void link_close() { link_call(LINK_CLOSE, nullptr, 0); }
void link_pause() { link_call(LINK_PAUSE, nullptr, 0); }

}  // namespace qx
