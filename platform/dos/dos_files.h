#pragma once
#include <cstdint>
#include <string>
#include <string_view>

// File services on DOS paths (code page 437). Results are 0 or a DOS error
// code unless said otherwise; a handle is a small non-negative number.
namespace dos {

constexpr int NO_FILE_HANDLE = -1;

// Opens a regular file for reading. A file of 4 GiB or more, a directory or
// anything that is not a regular file fails (DOS_ACCESS_DENIED).
int open_for_reading(std::string_view dos_path, int& handle);
// Creates a file (mode 0666 less the umask) or empties the existing entry
// that the name matches, whatever the case it was given in. An existing
// directory, system, read-only or hidden entry is refused (DOS_ACCESS_DENIED),
// by whichever of its names it is given; delete_file refuses the same. So is
// a new entry that would be one of them (a name with a leading dot, or a file
// that the umask leaves without a write bit): no entry is left that a later
// creation of the same name would refuse.
int create_file(std::string_view dos_path, int& handle);
// Bytes read (0 at the end), or a negative DOS error code.
int read_file(int handle, void* buffer, unsigned count);
// Bytes written; a full disk or an error gives a short count.
int write_file(int handle, const void* buffer, unsigned count);
int close_file(int handle);
int delete_file(std::string_view dos_path);
// Whether the existing entry at linux_path may be emptied, deleted or
// replaced: not a directory, system or read-only entry.
bool may_replace_entry(const std::string& linux_path);
// Packed DOS time and date of the file's modification, local time.
int get_file_time(int handle, std::uint16_t& time, std::uint16_t& date);
int set_file_time(int handle, std::uint16_t time, std::uint16_t date);

}  // namespace dos
