#include "platform/dos/view_root.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>

#include "platform/dos/beneath.h"

namespace dos {
namespace {

std::string fence;
int fence_handle = -1;
WithheldCheck withheld = nullptr;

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
  return open_in_view(folder_path, O_PATH | O_DIRECTORY);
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

bool inside_view_root(const std::string& linux_path) {
  if (fence.empty()) return true;
  if (closed_ok(open_in_view(linux_path, O_PATH))) return true;
  if (errno != ENOENT) return false;
  if (closed_ok(open_in_view(linux_path, O_PATH | O_NOFOLLOW))) return false;  // a link that leads nowhere
  std::string folder;
  std::string name;
  return closed_ok(open_holding_folder(linux_path, folder, name));
}

int open_in_view(const std::string& linux_path, int flags, mode_t mode) {
  if (fence.empty()) return open(linux_path.c_str(), flags | O_CLOEXEC, mode);
  std::string relative;
  if (!below_root(linux_path, relative)) {
    errno = EXDEV;
    return -1;
  }
  return open_beneath(fence_handle, relative, flags, mode);
}

bool stat_in_view(const std::string& linux_path, struct stat& facts) {
  if (fence.empty()) return stat(linux_path.c_str(), &facts) == 0;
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
