/*
 * Opens a name below a folder descriptor by handing the whole path to openat2, and falls back to a
 * walk in user space when that call is absent or refused. One process-wide flag keeps that
 * finding, so later opens go straight to the walk. The walk holds a queue of components still to
 * take and a stack of folders entered: the text of a link goes to the front of the queue, and ".."
 * pops the stack. Failures come back as -1 with errno set.
 */
#include "platform/dos/beneath.h"

#include <fcntl.h>
#include <linux/openat2.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <climits>
#include <deque>
#include <string>
#include <vector>

namespace dos {
namespace {

constexpr int MOST_TRIES = 8;

// Relaxed order is enough, as the flag guards no other data: a thread that misses it merely tries
// openat2 once more.
std::atomic<bool> kernel_lacks_openat2{false};

// The components of a relative name, in order, to be taken one by one.
std::deque<std::string> components(std::string_view name) {
  const std::vector<std::string_view> parts = path_components(name);
  return {parts.begin(), parts.end()};
}

// The folders a walk went through, from the starting one (not owned) down.
class WalkedFolders {
 public:
  explicit WalkedFolders(int start) : start_(start) {}
  ~WalkedFolders() {
    for (const int fd : owned_) close(fd);
  }
  WalkedFolders(const WalkedFolders&) = delete;
  WalkedFolders& operator=(const WalkedFolders&) = delete;

  int current() const { return owned_.empty() ? start_ : owned_.back(); }
  void enter(int fd) { owned_.push_back(fd); }
  // False at the starting folder, which is how a ".." that would climb out is noticed.
  bool leave() {
    if (owned_.empty()) return false;
    close(owned_.back());
    owned_.pop_back();
    return true;
  }

 private:
  int start_;
  std::vector<int> owned_;
};

long call_openat2(int folder, const char* name, const open_how& how) {
  return syscall(SYS_openat2, folder, name, &how, sizeof how);
}

// Whether an EPERM came from the call being refused (a seccomp filter, as
// containers have) rather than from the file: then even the folder itself
// cannot be opened by it.
bool openat2_refused(int folder) {
  open_how how{};
  how.flags = O_PATH | O_CLOEXEC;
  how.resolve = RESOLVE_BENEATH;
  const long fd = call_openat2(folder, ".", how);
  if (fd >= 0) close(static_cast<int>(fd));
  return fd < 0 && errno == EPERM;
}

int fail_with(int error) {
  errno = error;
  return -1;
}

}  // namespace

std::vector<std::string_view> path_components(std::string_view path) {
  std::vector<std::string_view> parts;
  std::size_t start = 0;
  // Runs one past the end so that the last component is taken too: "a//b" gives "a" and "b".
  for (std::size_t end = 0; end <= path.size(); ++end) {
    if (end < path.size() && path[end] != '/') continue;
    if (end > start) parts.push_back(path.substr(start, end - start));
    start = end + 1;
  }
  return parts;
}

bool read_link(int folder, const char* name, std::string& text) {
  char buffer[PATH_MAX];
  const ssize_t length = readlinkat(folder, name, buffer, sizeof buffer);
  // A full buffer may hold a cut text, so it counts as a failure.
  if (length < 0 || static_cast<std::size_t>(length) >= sizeof buffer) return false;
  text.assign(buffer, static_cast<std::size_t>(length));
  return true;
}

int open_beneath_by_walk(int folder, std::string_view relative, int flags, mode_t mode) {
  if (!relative.empty() && relative.front() == '/') return fail_with(EXDEV);
  std::deque<std::string> left = components(relative);
  if (left.empty()) left.emplace_back(".");
  WalkedFolders walked(folder);
  int links = 0;
  // Splices the text of a link in place of its component.
  const auto follow = [&](const std::string& text) {
    // Counts over the whole walk, so links that lead to each other end here too.
    if (++links > MOST_LINKS) return ELOOP;
    if (text.empty() || text.front() == '/') return EXDEV;
    std::deque<std::string> more = components(text);
    if (more.empty()) more.emplace_back(".");
    // With b a link to "../x", "a/b/c" leaves "..", "x", "c" after b: ".." leaves a, and x is
    // sought in the starting folder.
    left.insert(left.begin(), more.begin(), more.end());
    return 0;
  };
  while (!left.empty()) {
    const std::string part = std::move(left.front());
    left.pop_front();
    const bool last = left.empty();
    if (part == ".." && !walked.leave()) return fail_with(EXDEV);
    if (part == ".." && !last) continue;
    if (part == "." && !last) continue;
    if (!last) {
      // The descriptor pins the folder or the link itself, so the check and the reading below
      // concern the same object even if the name is renamed meanwhile.
      const int fd = openat(walked.current(), part.c_str(), O_PATH | O_NOFOLLOW | O_CLOEXEC);
      struct stat facts {};
      if (fd < 0) return -1;
      if (fstat(fd, &facts) != 0 || !(S_ISDIR(facts.st_mode) || S_ISLNK(facts.st_mode))) {
        close(fd);
        return fail_with(ENOTDIR);
      }
      if (S_ISDIR(facts.st_mode)) {
        walked.enter(fd);
        continue;
      }
      std::string text;
      const bool read = read_link(fd, "", text);
      close(fd);
      if (!read) return fail_with(ENOENT);
      if (const int error = follow(text); error != 0) return fail_with(error);
      continue;
    }
    // For a final ".." the stack is already popped, so "." opens the parent.
    const char* name = part == ".." ? "." : part.c_str();
    // O_NOFOLLOW is added even when the caller wants links followed, or the kernel would follow
    // one out of the folder.
    const int fd = openat(walked.current(), name, flags | O_NOFOLLOW | O_CLOEXEC, mode);
    const bool follows = (flags & O_NOFOLLOW) == 0;
    std::string text;
    if (fd >= 0) {
      // O_PATH opens a link itself, which then has to be followed too.
      struct stat facts {};
      if (!follows || (flags & O_PATH) == 0 || fstat(fd, &facts) != 0 || !S_ISLNK(facts.st_mode)) return fd;
      const bool read = read_link(fd, "", text);
      close(fd);
      if (!read) return fail_with(ENOENT);
    } else {
      const int error = errno;
      // A link refused by O_NOFOLLOW gives ELOOP, or ENOTDIR with O_DIRECTORY; reading it tells a
      // link from a real error.
      if (!follows || (error != ELOOP && error != ENOTDIR) || !read_link(walked.current(), name, text)) {
        return fail_with(error);
      }
    }
    if (const int error = follow(text); error != 0) return fail_with(error);
  }
  return fail_with(ENOENT);
}

int open_beneath(int folder, std::string_view relative, int flags, mode_t mode) {
  if (!kernel_lacks_openat2.load(std::memory_order_relaxed)) {
    const std::string name = relative.empty() ? std::string(".") : std::string(relative);
    open_how how{};
    how.flags = static_cast<__u64>(flags | O_CLOEXEC);
    how.mode = (flags & (O_CREAT | O_TMPFILE)) != 0 ? mode : 0;
    how.resolve = RESOLVE_BENEATH | RESOLVE_NO_MAGICLINKS;
    long fd = -1;
    // EAGAIN: a rename meanwhile kept the kernel from telling where ".." led.
    for (int tries = 0; tries < MOST_TRIES; ++tries) {
      fd = call_openat2(folder, name.c_str(), how);
      if (fd >= 0 || errno != EAGAIN) break;
    }
    if (fd >= 0) return static_cast<int>(fd);
    const int error = errno;
    // EPERM can also concern the file itself, so the walk takes over only if the probe is refused
    // too. EAGAIN after the last try goes to the caller.
    if (error != ENOSYS && (error != EPERM || !openat2_refused(folder))) return fail_with(error);
    kernel_lacks_openat2.store(true, std::memory_order_relaxed);
  }
  return open_beneath_by_walk(folder, relative, flags, mode);
}

}  // namespace dos
