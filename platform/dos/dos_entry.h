#pragma once
#include <string>
#include <string_view>

#include "platform/dos/dos_view.h"

namespace dos {

std::string join_linux_path(const std::string& dir, std::string_view name);

// Fills the attribute, time, date and size of an entry whose linux_name is
// set, from the Linux entry at linux_path. Symbolic links are followed; an
// entry that cannot be examined (a dangling link) counts as a system entry.
void describe_entry(const std::string& linux_path, DosEntry& entry);

}  // namespace dos
