/*
 * Lists a directory's DOS names, then describes each entry in place; a failed listing returns its
 * error before any is described.
 */
#include "platform/dos/dos_view.h"

#include "platform/dos/dos_directory.h"
#include "platform/dos/dos_entry.h"

namespace dos {

int read_dos_directory(const std::string& linux_dir, std::vector<DosEntry>& entries) {
  if (const int error = list_dos_names(linux_dir, true, entries); error != 0) return error;
  for (DosEntry& entry : entries) describe_entry(join_linux_path(linux_dir, entry.linux_name), entry);
  return 0;
}

}  // namespace dos
