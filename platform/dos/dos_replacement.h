#pragma once
#include <string>
#include <string_view>

#include "platform/dos/dos_files.h"

// A file received in place of an existing one. It is written under a hidden
// name in the folder of the file it replaces, ".qx-receiving." followed by
// that file's name and six random characters, and takes the file's place in
// one rename only when it is complete: until then the old file stays as it
// was, whatever happens to the program. The folder is held by a handle from
// the start, and both the new file and the rename act in it. While it is
// written the new file is locked (flock): a part-file that no program holds
// was left by one that could not remove it (SIGKILL, a crash; every other
// way out does), and the next replacement of the same file removes it.
namespace dos {

struct Replacement {
  int handle = NO_FILE_HANDLE;
  int folder = NO_FILE_HANDLE;  // the folder of the file replaced
  std::string temporary;        // the new file's name in folder while it is received
  std::string target;           // the name in folder of the file it replaces, a symbolic link followed
};

// Creates the new file beside the existing entry that dos_path names, with
// that file's permissions; the entry itself is not touched. 0, or a DOS
// error code: DOS_ACCESS_DENIED for an entry that may not be replaced (see
// may_replace_entry, and the withheld files of view_root.h) or a folder
// where nothing may be created.
int create_replacement(std::string_view dos_path, Replacement& replacement);

// Makes the new file's data last (fsync), renames it over the one it
// replaces and makes the folder's new entry last. 0, or DOS_ACCESS_DENIED
// when the fsync of the new file or the rename fails; the new file is then
// deleted and the old one stays as it was.
int commit_replacement(Replacement& replacement);

// Closes and deletes the new file; the old one stays as it was.
void discard_replacement(Replacement& replacement);

// Deletes the new file of the replacement in progress, if there is one: for
// every way out of the program (way_out.h; async-signal-safe). From its
// creation on, a normal exit (std::exit) deletes it too.
void remove_part_file_now();

}  // namespace dos
