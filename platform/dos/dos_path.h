#pragma once
#include <string>
#include <string_view>

// DOS paths resolved to Linux paths through the DOS view of each directory
// on the way (dos_directory.h), within the fence of view_root.h.
namespace dos {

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

// The directory part of a DOS path (code page 437) resolved to the Linux
// directory that holds the final component, and that component as given.
// Returns 0, DOS_PATH_NOT_FOUND or DOS_ACCESS_DENIED (a directory on the way
// that cannot be read). resolve_dos_path goes on from here.
int resolve_directory_part(std::string_view dos_path, std::string& linux_dir, std::string& final_part);

}  // namespace dos
