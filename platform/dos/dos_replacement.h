#pragma once
#include <string>
#include <string_view>

#include "platform/dos/dos_files.h"

// A file received in place of an existing one. It is written under a hidden
// name in the folder of the file it replaces, ".qx-receiving." followed by
// that file's name and six random characters, and takes the file's place in
// one rename only when it is complete: until then the old file stays as it
// was, whatever happens to the program.
namespace dos {

struct Replacement {
  int handle = NO_FILE_HANDLE;
  std::string temporary;  // the new file while it is received (Linux path)
  std::string target;     // the file it replaces, a symbolic link followed
};

// Creates the new file beside the existing entry that dos_path names, with
// that file's permissions; the entry itself is not touched. 0, or a DOS
// error code: DOS_ACCESS_DENIED for an entry that may not be replaced (see
// may_replace_entry) or a folder where nothing may be created.
int create_replacement(std::string_view dos_path, Replacement& replacement);

// Closes the new file and renames it over the one it replaces. 0, or
// DOS_ACCESS_DENIED when the rename fails; the new file is then deleted.
int commit_replacement(Replacement& replacement);

// Closes and deletes the new file; the old one stays as it was.
void discard_replacement(Replacement& replacement);

}  // namespace dos
