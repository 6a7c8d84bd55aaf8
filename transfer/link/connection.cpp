// The frame around every link operation.
#include "platform/dos/dos_files.h"
#include "transfer/link/exchange.h"
#include "transfer/link/link_call.h"
#include "transfer/link/link_state.h"

namespace qx {

void connection_open() {
  // Clears what an earlier connection left, so that closing acts only on a file opened since.
  transfer_handle = dos::NO_FILE_HANDLE;
  forget_last_block();
  link_open();
}

void connection_close() {
  link_close();
  if (transfer_handle != dos::NO_FILE_HANDLE) {
    dos::close_file(transfer_handle);
    transfer_handle = dos::NO_FILE_HANDLE;
  }
}

// The limit only shrinks: from 512, a size of 256 gives 256, and a later 512 changes nothing.
void clamp_block_limit(std::uint16_t size) {
  if (size < block_limit) block_limit = size;
}

}  // namespace qx
