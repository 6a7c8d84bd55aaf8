/*
 * Small file helpers on plain system calls and directory listings. Writing throws on failure,
 * while the queries mostly answer with an empty or negative value, so that they can be polled
 * until a file or mount appears.
 */
#include "tests/support/files.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <stdexcept>

namespace test_support {

void write_file(const std::string& path, std::string_view content, mode_t mode) {
  // A new file starts private; fchmod then sets the exact mode, which the umask would have trimmed
  // in open. A read-only mode works too, as the descriptor is already open for writing.
  const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
  if (fd < 0) throw std::runtime_error("cannot write " + path);
  // A short write counts as a failure.
  const bool written = ::write(fd, content.data(), content.size()) == static_cast<ssize_t>(content.size()) &&
                       ::fchmod(fd, mode) == 0;
  // close comes first in the condition, so the descriptor is released even after a failed write.
  if (::close(fd) != 0 || !written) throw std::runtime_error("cannot write " + path);
}

std::string read_file(const std::string& path) {
  const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return {};
  std::string content;
  char chunk[65536];
  ssize_t got;
  while ((got = ::read(fd, chunk, sizeof chunk)) > 0) content.append(chunk, static_cast<std::size_t>(got));
  ::close(fd);
  return content;
}

bool file_exists(const std::string& path) {
  struct stat info {};
  // lstat does not follow links: a dangling symbolic link exists.
  return ::lstat(path.c_str(), &info) == 0;
}

bool mounted_at(const std::string& path) {
  std::ifstream table("/proc/self/mountinfo");
  std::string line;
  while (std::getline(table, line)) {
    // The blanks keep /tmp/a from matching /tmp/ab.
    if (line.find(" " + path + " ") != std::string::npos) return true;
  }
  return false;
}

long part_file_size(const std::string& folder, const std::string& name) {
  const std::string prefix = ".qx-receiving." + name + ".";
  for (const auto& entry : std::filesystem::directory_iterator(folder)) {
    if (entry.path().filename().string().starts_with(prefix)) {
      std::error_code gone;
      const auto size = entry.file_size(gone);
      // The file may be renamed or removed between the listing and this call; that reads as none.
      return gone ? -1 : static_cast<long>(size);
    }
  }
  return -1;
}

std::vector<std::string> names_in(const std::string& folder) {
  std::vector<std::string> names;
  for (const auto& entry : std::filesystem::directory_iterator(folder)) names.push_back(entry.path().filename());
  std::sort(names.begin(), names.end());
  return names;
}

}  // namespace test_support
