#pragma once
#include <cstdint>

// What the link keeps for one run: the transfer buffer and the window of it
// that a block uses, the PC file a transfer has open, and whether the user
// gave up with Esc.
namespace qx {

constexpr std::uint16_t BLOCK_LIMIT_MAX = 28672;

extern std::uint8_t transfer_buffer[BLOCK_LIMIT_MAX];
extern std::uint8_t* block_buffer;
extern std::uint16_t block_limit;
extern int transfer_handle;
extern bool user_aborted;

// The start of every command: blocks of the largest size over the whole
// buffer, and no Esc seen yet.
void start_command();

}  // namespace qx
