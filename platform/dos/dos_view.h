#pragma once
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

// The DOS view of the Linux tree: drive prefixes ignored, "\" between
// components, every entry seen under an 8.3 name in code page 437.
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

// DOS wildcard matching of 8.3 names ("*.*" matches every name, "*" alone
// the names without an extension). Both sides are code page 437; the
// comparison ignores case through fold_upper.
bool dos_name_matches(std::string_view pattern, std::string_view dos_name);

struct ResolvedPath {
  std::string linux_path;   // the Linux path of the whole name
  std::string linux_dir;    // the Linux directory that holds the final component
  std::string final_part;   // the final component as given (code page 437)
  bool exists = false;      // the final component names an existing entry
};

// Resolves a DOS path (code page 437). A component matches DOS names
// regardless of case, and as a convenience an entry's full Linux name.
// Returns 0 (the directory part exists; the final component may not),
// DOS_PATH_NOT_FOUND when a directory on the way does not exist,
// DOS_ACCESS_DENIED when one cannot be read.
// When the final component does not exist, linux_path names it as it would
// be created: its text converted to UTF-8.
int resolve_dos_path(std::string_view dos_path, ResolvedPath& resolved);

}  // namespace dos
