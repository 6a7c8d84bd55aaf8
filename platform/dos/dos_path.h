#pragma once
#include <string>
#include <string_view>

namespace dos {

// The directory part of a DOS path (code page 437) resolved to the Linux
// directory that holds the final component, and that component as given.
// Returns 0, DOS_PATH_NOT_FOUND or DOS_ACCESS_DENIED (a directory on the way
// that cannot be read). resolve_dos_path (dos_view.h) goes on from here.
int resolve_directory_part(std::string_view dos_path, std::string& linux_dir, std::string& final_part);

}  // namespace dos
