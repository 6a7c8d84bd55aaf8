#pragma once
#include <cstddef>
#include <cstdint>
#include <functional>

// The reliable block exchange, the failure escape and connection control.
namespace qx {

constexpr int OUTCOME_DONE = 1;
constexpr int OUTCOME_QUIET = 2;
constexpr int OUTCOME_BAD_NAME = 6;
constexpr int OUTCOME_COMMS = 7;
constexpr int OUTCOME_NO_OPEN = 8;
constexpr int OUTCOME_NO_CREATE = 9;
constexpr int OUTCOME_DISK_FULL = 10;

// Returns once the block has passed (for a receive: the number of data bytes
// that arrived); every other end is the failure escape.
void send_block(const std::uint8_t* buffer, std::size_t length);
std::size_t receive_block(std::uint8_t* buffer, std::size_t capacity);

// How long an exchange waits for the other side, in clock ticks. It bounds
// the exchange as a whole: one that has not completed within the limit plus
// the time its bytes need at the slowest pace of a working handheld
// (SLOWEST_BYTES_PER_SECOND) is cut off inside the line's waits and fails with
// OUTCOME_COMMS, even when each edge came within the edge timeout (a block
// cut off in the middle is followed by the usual pause first).
// NO_CONNECTION_LIMIT, QX's own, waits until Esc.
constexpr std::uint32_t NO_CONNECTION_LIMIT = 0;
void set_connection_limit(std::uint32_t ticks);
std::uint32_t connection_limit_in_force();
// Whether any exchange of this run failed because the limit passed.
bool connection_limit_passed();

// The failure escape. set_fail_point arms the one fail point and runs the
// operation: 0 when it returns normally, else the outcome that fail carried
// (fail(0) arrives as 1). No abandoned call continues.
int set_fail_point(const std::function<void()>& operation);
[[noreturn]] void fail(int code);

// A receive that finds the peer waiting to receive too sends the block that
// last passed from the PC again (a bounded number of times); a new
// connection has none yet.
void forget_last_block();

void connection_open();
void connection_close();
void clamp_block_limit(std::uint16_t size);

}  // namespace qx
