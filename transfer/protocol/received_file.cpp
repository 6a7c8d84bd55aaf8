/*
 * Holds the file being received, either created under its own name or filled beside the one it
 * replaces. The constructor publishes the open handle as transfer_handle for the data phase, and
 * finish withdraws it before the file is closed or committed, so that later clean-up does not
 * close it a second time.
 */
#include "transfer/protocol/received_file.h"

#include "platform/dos/dos_files.h"
#include "transfer/link/exchange.h"
#include "transfer/link/link_state.h"

namespace qx {

// Keeps only the pointer to pc_path, so the string must outlive this object: finish deletes an
// incomplete new file by it.
ReceivedFile::ReceivedFile(const char* pc_path, bool replacing) : pc_path_(pc_path), replacing_(replacing) {
  if (replacing) {
    created_ = dos::create_replacement(pc_path, replacement_) == 0;
    handle_ = replacement_.handle;
  } else {
    created_ = dos::create_file(pc_path, handle_) == 0;
  }
  transfer_handle = created_ ? handle_ : dos::NO_FILE_HANDLE;
}

ReceivedFile::~ReceivedFile() {
  if (!replacing_ || replacement_.handle == dos::NO_FILE_HANDLE) return;
  dos::discard_replacement(replacement_);
  transfer_handle = dos::NO_FILE_HANDLE;
}

bool ReceivedFile::finish(bool complete) {
  transfer_handle = dos::NO_FILE_HANDLE;
  if (replacing_) {
    if (complete) return dos::commit_replacement(replacement_) == 0;
    dos::discard_replacement(replacement_);
    return false;
  }
  dos::close_file(handle_);
  if (!complete) dos::delete_file(pc_path_);
  return complete;
}

bool can_receive_into(const char* pc_path, bool replacing) {
  if (replacing) {
    dos::Replacement trial;
    if (dos::create_replacement(pc_path, trial) != 0) return false;
    dos::discard_replacement(trial);
    return true;
  }
  int handle = dos::NO_FILE_HANDLE;
  if (dos::create_file(pc_path, handle) != 0) return false;
  dos::close_file(handle);
  return true;
}

}  // namespace qx
