#pragma once
#include "transfer/protocol/own_files.h"

// Which names the handheld may use in server mode. Every PC path is open to
// it, as the PC user meant by starting server mode, but for hidden entries
// (dot-files and dot-folders, which no DOS file system holds) and the files
// that this run of QX uses itself; QX_SERVE_ROOT=DIR narrows that to DIR.
namespace qx {

// Sets the fence of QX_SERVE_ROOT for as long as it lives, withholds hidden
// entries (dos::set_hidden_withheld), and the cable and the program file,
// from every call of the DOS view; a value that names no folder ends the
// program with one line on standard error and exit code 2, before the port
// is opened.
class ServeRoot {
 public:
  ServeRoot();
  ~ServeRoot();
  ServeRoot(const ServeRoot&) = delete;
  ServeRoot& operator=(const ServeRoot&) = delete;

 private:
  OwnFilesWithheld own_files_;
};

// Whether the handheld may fetch or store name: not the cable in use, not
// the running program file for a store (a fetch only reads it), nothing
// hidden nor reached through a hidden entry, a new name only when it is a
// valid 8.3 name, and within the fence when there is one (a name whose ".."
// would climb above it is not).
enum class Use { fetch, store };
bool server_may_use(const char* name, Use use);

// Whether the folder that a list pattern searches lies within the fence and
// is no hidden one, nor reached through one.
bool server_may_list(const char* pattern);

}  // namespace qx
