#pragma once
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

// The entries of a Linux directory as DOS sees them: drive prefixes
// ignored, "\" between components, every entry under an 8.3 name in code
// page 437 with its attribute, time, date and size.
namespace dos {

struct DosEntry {
  std::string dos_name;    // code page 437, upper case, at most 12 characters
  std::string linux_name;  // the entry's own name in its directory
  std::uint8_t attribute = 0;
  std::uint16_t time = 0;  // packed DOS time of the modification, local time
  std::uint16_t date = 0;  // packed DOS date; before 1980 gives 1980-01-01
  std::uint32_t size = 0;  // a size of 4 GiB or more shows as 0xFFFFFFFF
};

// Every entry of a Linux directory under its DOS name, "." and ".." first,
// the rest in an order that stays the same while the directory does not
// change. Returns 0 or a DOS error code.
int read_dos_directory(const std::string& linux_dir, std::vector<DosEntry>& entries);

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

// dir and name joined by one "/".
std::string join_linux_path(const std::string& dir, std::string_view name);

// Fills the attribute, time, date and size of an entry whose linux_name is
// set, from the Linux entry at linux_path. Symbolic links are followed; an
// entry that cannot be examined (a dangling link) counts as a system entry.
void describe_entry(const std::string& linux_path, DosEntry& entry);

}  // namespace dos
