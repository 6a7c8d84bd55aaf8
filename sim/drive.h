#pragma once
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

// The handheld's drive: a Linux folder whose entries with short names (in
// any case; the handheld sees them in upper case) are its files and
// directories. Names in requests are DOS paths from the drive's root.
namespace sim {

struct FileInDrive {
  enum class State {
    refused,      // not a short name, or a directory on the way is not one
    no_folder,    // a directory on the way does not exist
    absent,       // the folder exists, the file does not
    present,      // a regular file
  };
  State state = State::refused;
  std::string name;       // the short name, folded
  // The Linux path: the existing file, or the one to create (no_folder:
  // inside the folders that do not exist).
  std::string path;
};

struct ListResult {
  bool folder_found = false;
  std::vector<std::string> names;  // sorted
};

class Drive {
 public:
  explicit Drive(std::string root) : root_(std::move(root)) {}

  FileInDrive locate(std::string_view dos_path) const;
  // The regular files of the pattern's folder whose names match it.
  ListResult list(std::string_view dos_pattern) const;

 private:
  std::optional<std::string> folder_of(const std::vector<std::string>& directories) const;

  std::string root_;
};

}  // namespace sim
