#pragma once
#include <string>
#include <string_view>
#include <vector>

#include "platform/dos/dos_view.h"

namespace dos {

// The entries of a Linux directory with their DOS names, in byte order of
// their Linux names, after "." and ".." when dot_entries is set and the
// directory is not the root (which, as in DOS, has none). Only the names are
// filled in: no entry is examined. Returns 0, DOS_PATH_NOT_FOUND or
// DOS_ACCESS_DENIED.
int list_dos_names(const std::string& linux_dir, bool dot_entries, std::vector<DosEntry>& entries);

// The entry that a component given by the user names: its DOS name
// regardless of case ("README." is README), else, as a convenience, the entry
// whose whole Linux name it is (exactly, then regardless of case). A pattern
// names no entry. nullptr when none.
const DosEntry* find_entry(const std::vector<DosEntry>& entries, std::string_view component);

}  // namespace dos
