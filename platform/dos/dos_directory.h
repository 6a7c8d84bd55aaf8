#pragma once
#include <string>
#include <string_view>
#include <vector>

#include "platform/dos/dos_view.h"

namespace dos {

// The entries of a Linux directory with their DOS names, "." and ".." left
// out, in byte order of their Linux names; only the names are filled in (no
// entry is examined). Returns 0, DOS_PATH_NOT_FOUND or DOS_ACCESS_DENIED.
int list_dos_names(const std::string& linux_dir, std::vector<DosEntry>& entries);

// The entry that a component given by the user names: its DOS name
// regardless of case ("README." is README), else, as a convenience, the entry
// whose whole Linux name it is (exactly, then regardless of case). A pattern
// names no entry. nullptr when none.
const DosEntry* find_entry(const std::vector<DosEntry>& entries, std::string_view component);

}  // namespace dos
