#include "transfer/link/link_state.h"

#include "transfer/link/exchange.h"

namespace qx {

std::uint8_t transfer_buffer[BLOCK_LIMIT_MAX];
std::uint8_t* block_buffer = transfer_buffer;
std::uint16_t block_limit = BLOCK_LIMIT_MAX;
int transfer_handle = NO_HANDLE;
bool user_aborted = false;

void start_command() {
  block_limit = BLOCK_LIMIT_MAX;
  block_buffer = transfer_buffer;
  user_aborted = false;
}

}  // namespace qx
