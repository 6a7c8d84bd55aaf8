#pragma once
#include <sys/types.h>

#include <string>
#include <string_view>
#include <vector>

// Whole files for the tests: written with a mode, read back as bytes.
namespace test_support {

void write_file(const std::string& path, std::string_view content, mode_t mode = 0644);
// The file's bytes; empty when it cannot be read.
std::string read_file(const std::string& path);
bool file_exists(const std::string& path);
// Whether a file system is mounted at the path (as /proc/self/mountinfo
// shows it).
bool mounted_at(const std::string& path);
// The size of the part-file (".qx-receiving.NAME.xxxxxx") that a
// replacement of the file name writes in folder, -1 while there is none.
long part_file_size(const std::string& folder, const std::string& name);
// The names a folder holds, sorted.
std::vector<std::string> names_in(const std::string& folder);

}  // namespace test_support
