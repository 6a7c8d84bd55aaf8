#pragma once

#include "platform/dos/dos_replacement.h"

// The PC file that a data phase receives into. A new name is created and
// filled under that name, so that a transfer cut short leaves what arrived.
// A file that replaces an existing one is filled beside it under a hidden
// name and takes the old one's place only when complete; a transfer that
// fails or is cut short, in any way, leaves the old file as it was.
namespace qx {

class ReceivedFile {
 public:
  // Creates the file (see above) and makes it transfer_handle.
  ReceivedFile(const char* pc_path, bool replacing);
  // A replacement that was not finished is deleted, also when the failure
  // escape passes; a new file is left to whoever closes transfer_handle.
  ~ReceivedFile();
  ReceivedFile(const ReceivedFile&) = delete;
  ReceivedFile& operator=(const ReceivedFile&) = delete;

  bool created() const { return created_; }
  // Closes the file. complete: it takes its name (false when that fails, and
  // then nothing is kept); otherwise it is deleted.
  bool finish(bool complete);

 private:
  const char* pc_path_;
  bool replacing_;
  bool created_ = false;
  int handle_ = dos::NO_FILE_HANDLE;
  dos::Replacement replacement_;
};

// The trial creation before a fetch asks for a file: whether the file could
// be received, made without touching an existing file that it would replace
// (a new name is created empty, as the data phase would create it).
bool can_receive_into(const char* pc_path, bool replacing);

}  // namespace qx
