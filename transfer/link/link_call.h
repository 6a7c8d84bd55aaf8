#pragma once
#include <cstddef>
#include <cstdint>

#include "transfer/link/line.h"

// One attempt at a link operation, ending with a small result code.
namespace qx {

constexpr std::uint16_t LINK_SEND = 0x3000;
constexpr std::uint16_t LINK_RECEIVE = 0x3001;
constexpr std::uint16_t LINK_OPEN = 0x3002;
constexpr std::uint16_t LINK_CLOSE = 0x3003;
constexpr std::uint16_t LINK_PAUSE = 0x3004;

constexpr int LINK_OK = 0;
constexpr int LINK_TOO_LONG = 1;
constexpr int LINK_TIMEOUT = 2;
constexpr int LINK_BAD_BLOCK = 3;
constexpr int LINK_BAD_OPERATION = 4;
constexpr int LINK_NO_SYNC = 6;
// Receive only: the PC's 0x5A was followed, but the peer then waited to
// receive too (its own 0x5A, or no answer at all): it is not sending.
constexpr int LINK_PEER_RECEIVING = 7;

constexpr std::uint8_t SYNC_READY = 0x5A;
constexpr std::uint8_t SYNC_REPLY = 0xA5;

// A block that failed after its sender started (a bad checksum, a wrong
// answer to the sync, a length too long) leaves the sender waiting for its
// next edge. Were the PC's next byte to come before that wait ends, the
// sender would take it for its acknowledgement (and go on to its next block)
// or for the rest of its frame. So the PC leaves the line alone until the
// sender's edge timeout has surely given the block up, whatever the phase of
// the two ends' ticks: a wait of N ticks lasts more than N - 1 tick periods,
// the sender's at most EDGE_TIMEOUT_TICKS.
constexpr std::uint32_t FRAME_GIVE_UP_TICKS = EDGE_TIMEOUT_TICKS + 2;
static_assert(FRAME_GIVE_UP_TICKS - 1 > EDGE_TIMEOUT_TICKS);

// After a 0x5A where the answer 0xA5 belonged, how long the PC watches
// whether the peer's clock moves on. A sender whose 0xA5 was spoilt goes on
// with its length at once (a slow one within an edge timeout); a receiver
// waits for the PC's answer, gives it up after its edge timeout and makes
// its next edge only after a turnaround: the watch must end before that.
constexpr std::uint32_t PEER_SENDING_WATCH_TICKS = EDGE_TIMEOUT_TICKS - 2;
static_assert(PEER_SENDING_WATCH_TICKS < (EDGE_TIMEOUT_TICKS - 1) + (TURNAROUND_TICKS - 1));

// For LINK_RECEIVE, received (when given) gets the number of data bytes
// that arrived.
int link_call(std::uint16_t operation, std::uint8_t* buffer, std::size_t length,
              std::size_t* received = nullptr);
int link_send(const std::uint8_t* buffer, std::size_t length);
int link_receive(std::uint8_t* buffer, std::size_t capacity, std::size_t* received = nullptr);
void link_open();
void link_close();
void link_pause();

}  // namespace qx
