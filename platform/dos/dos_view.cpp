#include "platform/dos/dos_view.h"

#include <sys/stat.h>

#include "platform/dos/dos_directory.h"
#include "platform/dos/dos_entry.h"

namespace dos {
namespace {

// As in DOS, the root has no "." and "..": a directory that is its own parent.
bool is_root(const std::string& linux_dir) {
  struct stat self {};
  struct stat parent {};
  return stat(linux_dir.c_str(), &self) == 0 && stat(join_linux_path(linux_dir, "..").c_str(), &parent) == 0 &&
         self.st_dev == parent.st_dev && self.st_ino == parent.st_ino;
}

}  // namespace

int read_dos_directory(const std::string& linux_dir, std::vector<DosEntry>& entries) {
  std::vector<DosEntry> named;
  if (const int error = list_dos_names(linux_dir, named); error != 0) {
    entries.clear();
    return error;
  }
  entries.clear();
  entries.reserve(named.size() + 2);
  if (!is_root(linux_dir)) {
    for (const char* dot : {".", ".."}) {
      DosEntry entry;
      entry.dos_name = dot;
      entry.linux_name = dot;
      entries.push_back(std::move(entry));
    }
  }
  for (DosEntry& entry : named) entries.push_back(std::move(entry));
  for (DosEntry& entry : entries) describe_entry(join_linux_path(linux_dir, entry.linux_name), entry);
  return 0;
}

}  // namespace dos
