#include "platform/dos/view_root.h"

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "platform/dos/beneath.h"

namespace dos {
namespace {

std::string fence;
int fence_handle = -1;
bool hidden_withheld = false;
WithheldCheck withheld = nullptr;

// Where the names of the view start: the root, else the current folder.
std::string names_start() {
  if (!fence.empty()) return fence;
  const std::unique_ptr<char, decltype(&std::free)> cwd(getcwd(nullptr, 0), &std::free);
  return cwd ? std::string(cwd.get()) : std::string();
}

// Whether the absolute path goes through a hidden entry after the folders it
// shares with where the names start.
bool hidden_beyond_start(std::string_view path) {
  const std::string start = names_start();
  const std::vector<std::string_view> steps = path_components(path);
  const std::vector<std::string_view> shared = path_components(start);
  std::size_t common = 0;
  while (common < steps.size() && common < shared.size() && steps[common] == shared[common]) ++common;
  return std::any_of(steps.begin() + static_cast<std::ptrdiff_t>(common), steps.end(), is_hidden_name);
}

// Whether what fd opened lies through a hidden entry, by its real path; one
// whose place cannot be told counts as hidden.
bool opened_hidden(int fd) {
  std::string place;
  const std::string magic = "/proc/self/fd/" + std::to_string(fd);
  if (!read_link(AT_FDCWD, magic.c_str(), place) || !place.starts_with('/')) return true;
  return hidden_beyond_start(place);
}

int refuse_hidden() {
  errno = EXDEV;
  return -1;
}

// The descriptor, unless what it opened is hidden.
int unless_hidden(int fd) {
  if (fd < 0 || !opened_hidden(fd)) return fd;
  close(fd);
  return refuse_hidden();
}

// The part of linux_path below the root; false when it does not start there.
bool below_root(const std::string& linux_path, std::string& relative) {
  if (linux_path == fence) {
    relative = ".";
    return true;
  }
  const std::string prefix = fence == "/" ? fence : fence + "/";
  if (!linux_path.starts_with(prefix)) return false;
  relative = linux_path.substr(prefix.size());
  return true;
}

// Where linux_path splits into a folder and a final name.
bool split(const std::string& linux_path, std::string& folder, std::string& name) {
  const std::size_t slash = linux_path.rfind('/');
  if (slash == std::string::npos) return false;
  folder = slash == 0 ? std::string("/") : linux_path.substr(0, slash);
  name = linux_path.substr(slash + 1);
  return !name.empty() && name != "." && name != "..";
}

// The folder that holds the final component of linux_path, opened as a
// handle (O_PATH) in the view, and that component; -1 with errno when none.
int open_holding_folder(const std::string& linux_path, std::string& folder_path, std::string& name) {
  if (!split(linux_path, folder_path, name)) {
    errno = EISDIR;
    return -1;
  }
  if (hidden_withheld && is_hidden_name(name)) return refuse_hidden();
  return open_in_view(folder_path, O_PATH | O_DIRECTORY);
}

// A file opened, or created, by its name in the folder opened to hold it, its
// final symbolic link not followed: nothing is made where the view did not
// look. A new file that a rename meanwhile put in a hidden folder is removed.
int create_in_view(const std::string& linux_path, int flags, mode_t mode) {
  std::string folder_path;
  std::string name;
  const int folder = open_holding_folder(linux_path, folder_path, name);
  if (folder < 0) return -1;
  int fd = openat(folder, name.c_str(), (flags & ~O_CREAT) | O_NOFOLLOW | O_CLOEXEC);
  bool created = false;
  if (fd < 0 && errno == ENOENT) {
    fd = openat(folder, name.c_str(), flags | O_EXCL | O_NOFOLLOW | O_CLOEXEC, mode);
    created = fd >= 0;
  }
  if (fd >= 0 && opened_hidden(fd)) {
    close(fd);
    if (created) unlinkat(folder, name.c_str(), 0);
    fd = refuse_hidden();
  }
  const int error = errno;
  close(folder);
  errno = error;
  return fd;
}

// linux_path opened beneath the root's handle, or plainly without a fence.
int open_fenced(const std::string& linux_path, int flags, mode_t mode) {
  if (fence.empty()) return open(linux_path.c_str(), flags | O_CLOEXEC, mode);
  std::string relative;
  if (!below_root(linux_path, relative)) {
    errno = EXDEV;
    return -1;
  }
  return open_beneath(fence_handle, relative, flags, mode);
}

bool closed_ok(int fd) {
  if (fd < 0) return false;
  close(fd);
  return true;
}

}  // namespace

void set_view_root(const std::string& root) {
  if (fence_handle >= 0) close(fence_handle);
  fence_handle = -1;
  fence = root;
  // A root that cannot be held leaves every call failing: nothing is reached.
  if (!root.empty()) fence_handle = open(root.c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC);
}

const std::string& view_root() { return fence; }

bool is_hidden_name(std::string_view name) { return name.starts_with('.') && name != "." && name != ".."; }

void set_hidden_withheld(bool withheld_now) { hidden_withheld = withheld_now; }

bool inside_view_root(const std::string& linux_path) {
  if (fence.empty() && !hidden_withheld) return true;
  if (closed_ok(open_in_view(linux_path, O_PATH))) return true;
  if (errno != ENOENT) return false;
  if (closed_ok(open_in_view(linux_path, O_PATH | O_NOFOLLOW))) return false;  // a link that leads nowhere
  std::string folder;
  std::string name;
  return closed_ok(open_holding_folder(linux_path, folder, name));
}

int open_in_view(const std::string& linux_path, int flags, mode_t mode) {
  if (!hidden_withheld) return open_fenced(linux_path, flags, mode);
  if (hidden_beyond_start(linux_path)) return refuse_hidden();
  if ((flags & O_CREAT) != 0) return create_in_view(linux_path, flags, mode);
  return unless_hidden(open_fenced(linux_path, flags, mode));
}

bool stat_in_view(const std::string& linux_path, struct stat& facts) {
  if (fence.empty() && !hidden_withheld) return stat(linux_path.c_str(), &facts) == 0;
  const int fd = open_in_view(linux_path, O_PATH);
  if (fd < 0) return false;
  const bool examined = fstat(fd, &facts) == 0;
  close(fd);
  return examined;
}

int unlink_in_view(const std::string& linux_path) {
  std::string folder_path;
  std::string name;
  const int folder = open_holding_folder(linux_path, folder_path, name);
  if (folder < 0) return -1;
  const int result = unlinkat(folder, name.c_str(), 0);
  const int error = errno;
  close(folder);
  errno = error;
  return result;
}

int open_real_folder(const std::string& linux_path, std::string& name) {
  std::string path = linux_path;
  for (int links = 0; links <= MOST_LINKS; ++links) {
    std::string folder_path;
    const int folder = open_holding_folder(path, folder_path, name);
    if (folder < 0) return -1;
    std::string target;
    if (!read_link(folder, name.c_str(), target)) return folder;  // no link: the file itself, or nothing yet
    close(folder);
    // Behind the fence only a relative link is followed, as beneath.h does.
    if (target.empty() || (target.front() == '/' && !fence.empty())) {
      errno = EXDEV;
      return -1;
    }
    path = target.front() == '/' ? target : folder_path + "/" + target;
  }
  errno = ELOOP;
  return -1;
}

void set_withheld_files(WithheldCheck check) { withheld = check; }

bool is_withheld(const struct stat& file, Access access) { return withheld != nullptr && withheld(file, access); }

}  // namespace dos
