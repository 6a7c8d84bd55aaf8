/*
 * Gives the link's shared state its storage; start_command undoes a narrowed or shifted block
 * window but leaves transfer_handle as it is.
 */
#include "transfer/link/link_state.h"

#include "platform/dos/dos_files.h"

namespace qx {

std::uint8_t transfer_buffer[BLOCK_LIMIT_MAX];
std::uint8_t* block_buffer = transfer_buffer;
std::uint16_t block_limit = BLOCK_LIMIT_MAX;
int transfer_handle = dos::NO_FILE_HANDLE;
bool user_aborted = false;

void start_command() {
  block_limit = BLOCK_LIMIT_MAX;
  block_buffer = transfer_buffer;
  user_aborted = false;
}

}  // namespace qx
