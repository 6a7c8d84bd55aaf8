#pragma once
#include <cstdint>

#include "transfer/protocol/messages.h"

// The data phase of a file, shared by sending, fetching and server mode. Both
// run after the request and its reply have passed, move the file through
// block_buffer in blocks of block_limit bytes (the last one shorter), and end
// with the final status from the side that received the file.
namespace qx {

// The smallest block size of a data phase, and the smallest that holds a
// name list's count word.
constexpr std::uint16_t MIN_BLOCK_SIZE = 1;
constexpr std::uint16_t MIN_LIST_BLOCK_SIZE = 2;

// Lowers block_limit to the block size that the other side stated. A size of
// 0 would leave a data phase that never ends: below least (MIN_BLOCK_SIZE,
// or MIN_LIST_BLOCK_SIZE for a list), a communications error.
void agree_block_size(std::uint16_t size, std::uint16_t least = MIN_BLOCK_SIZE);

// Looks an ordinary PC file up with the directory search (no hidden or
// system files, no directories); false when there is none.
bool find_pc_file(const char* pc_path, FileFacts& facts);

// Looks the PC file up as find_pc_file does and opens it for reading into
// transfer_handle, before any message about it goes out: false when there is
// none or it cannot be read (a file of 4 GiB or more included), with nothing
// left open.
bool open_pc_file(const char* pc_path, FileFacts& facts);

// Sends the size bytes that the reply announced of the PC file open in
// transfer_handle, closes it and reads the final status. 0 when the other
// side stored the file, else OUTCOME_DISK_FULL. A file that ends (or fails)
// before the announced size raises OUTCOME_NO_OPEN with user_aborted set:
// the size cannot be kept, so the batch ends as after Esc and the other side
// never gets a file it would take as whole.
int send_file_data(std::uint32_t size);

// Receives the file that header announced into the PC file, gives it the
// header's time and date and sends the final status. 0, or
// OUTCOME_NO_CREATE / OUTCOME_DISK_FULL after the blocks were drained, the
// partial file deleted and ST_REFUSED sent. replacing: the PC file exists
// and the new one takes its place only when complete (received_file.h).
int receive_file_data(const FileFacts& header, const char* pc_path, bool replacing);

}  // namespace qx
