#include "transfer/protocol/data_phase.h"

#include <algorithm>

#include "platform/dos/dos_files.h"
#include "platform/dos/dos_find.h"
#include "transfer/console/progress.h"
#include "transfer/link/exchange.h"
#include "transfer/link/link_state.h"
#include "transfer/protocol/received_file.h"
#include "transfer/protocol/transfer_report.h"

namespace qx {
namespace {

// Fills count bytes from the file; false on a read error or an early end.
bool read_exactly(int handle, std::uint8_t* buffer, std::size_t count) {
  std::size_t got = 0;
  while (got < count) {
    const int n = dos::read_file(handle, buffer + got, static_cast<unsigned>(count - got));
    if (n <= 0) return false;
    got += static_cast<std::size_t>(n);
  }
  return true;
}

void release_transfer_file() {
  dos::close_file(transfer_handle);
  transfer_handle = dos::NO_FILE_HANDLE;
}

// A data block must come exactly as long as the agreement says; anything
// else leaves the two sides out of step.
void receive_data_block(std::size_t length) {
  if (receive_block(block_buffer, length) != length) fail(OUTCOME_COMMS);
}

}  // namespace

void agree_block_size(std::uint16_t size, std::uint16_t least) {
  if (size < least) fail(OUTCOME_COMMS);
  clamp_block_limit(size);
}

bool find_pc_file(const char* pc_path, FileFacts& facts) {
  dos::FindData found;
  if (dos::find_first(pc_path, 0, found) != 0) return false;
  facts.time = found.time;
  facts.date = found.date;
  facts.size = found.size;
  return true;
}

bool open_pc_file(const char* pc_path, FileFacts& facts) {
  int handle = dos::NO_FILE_HANDLE;
  if (!find_pc_file(pc_path, facts) || dos::open_for_reading(pc_path, handle) != 0) return false;
  transfer_handle = handle;
  return true;
}

int send_file_data(std::uint32_t size) {
  TransferReport& report = transfer_report();
  report.progress_started(size);
  std::uint32_t remaining = size;
  while (remaining > 0) {
    const std::size_t length = std::min<std::uint32_t>(remaining, block_limit);
    if (!read_exactly(transfer_handle, block_buffer, length)) {
      user_aborted = true;
      fail(OUTCOME_NO_OPEN);
    }
    send_block(block_buffer, length);
    remaining -= static_cast<std::uint32_t>(length);
    report.progress_advanced(size - remaining);
  }
  release_transfer_file();
  ShortMessage status;
  const std::size_t got = receive_block(status.bytes.data(), status.bytes.size());
  return got >= 1 && status.bytes[AT_CODE] == ST_EXISTS ? 0 : OUTCOME_DISK_FULL;
}

int receive_file_data(const FileFacts& header, const char* pc_path, bool replacing) {
  int status = 0;
  ReceivedFile file(pc_path, replacing);
  if (!file.created()) status = OUTCOME_NO_CREATE;
  TransferReport& report = transfer_report();
  report.progress_started(header.size);
  std::uint32_t remaining = header.size;
  while (remaining > 0) {
    const std::size_t length = std::min<std::uint32_t>(remaining, block_limit);
    receive_data_block(length);
    if (status == 0 && dos::write_file(transfer_handle, block_buffer, static_cast<unsigned>(length)) !=
                           static_cast<int>(length)) {
      status = OUTCOME_DISK_FULL;
    }
    remaining -= static_cast<std::uint32_t>(length);
    report.progress_advanced(header.size - remaining);
  }
  if (status == 0) dos::set_file_time(transfer_handle, header.time, header.date);
  // A file not received whole is deleted, a replacement with the old file
  // left as it was; when creating failed nothing is touched, for the name may
  // belong to a file that must stay. A replacement that cannot take the old
  // one's place could not be created there after all.
  if (file.created() && !file.finish(status == 0) && status == 0) status = OUTCOME_NO_CREATE;
  const ShortMessage final_status = make_short_message(status == 0 ? ST_EXISTS : ST_REFUSED, 0);
  send_block(final_status.bytes.data(), final_status.bytes.size());
  return status;
}

}  // namespace qx
