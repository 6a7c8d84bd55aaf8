#pragma once
#include <cstdint>

#include "transfer/protocol/messages.h"

// The data phase of a file, shared by sending, fetching and server mode. Both
// run after the request and its reply have passed, move the file through
// block_buffer in blocks of block_limit bytes (the last one shorter), and end
// with the final status from the side that received the file.
namespace qx {

// Lowers block_limit to the block size that the other side stated. A size of
// 0 would leave a data phase that never ends: a communications error.
void agree_block_size(std::uint16_t size);

// Looks an ordinary PC file up with the directory search (no hidden or
// system files, no directories); false when there is none.
bool find_pc_file(const char* pc_path, FileFacts& facts);

// Sends the size bytes of the PC file that the reply announced, then reads
// the final status. 0 when the other side stored the file, else
// OUTCOME_DISK_FULL. A file that cannot be opened, or cannot be read as far
// as announced, raises OUTCOME_NO_OPEN: no block of it goes out after that.
int send_file_data(const char* pc_path, std::uint32_t size);

// Receives the file that header announced into the PC file, gives it the
// header's time and date and sends the final status. 0, or
// OUTCOME_NO_CREATE / OUTCOME_DISK_FULL after the blocks were drained, the
// partial file deleted and ST_REFUSED sent. replacing: the PC file exists
// and the new one takes its place only when complete (received_file.h).
int receive_file_data(const FileFacts& header, const char* pc_path, bool replacing);

}  // namespace qx
