#include "platform/dos/dos_replacement.h"

#include <dirent.h>
#include <fcntl.h>
#include <limits.h>
#include <pthread.h>
#include <sys/file.h>
#include <sys/random.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <csignal>
#include <cstring>
#include <vector>

#include "platform/dos/dos_codes.h"
#include "platform/dos/dos_path.h"
#include "platform/dos/utf8.h"
#include "platform/dos/view_root.h"
#include "platform/dos/way_out.h"

namespace dos {
namespace {

constexpr std::string_view TEMPORARY_PREFIX = ".qx-receiving.";
constexpr std::string_view RANDOM_CHARACTERS = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789";
constexpr std::size_t RANDOM_LENGTH = 6;
constexpr int MOST_TRIES = 100;

// The part-file being written, where a signal handler can reach it: its
// folder's handle and its name in a buffer of fixed size.
struct PartFile {
  int folder = -1;
  char name[NAME_MAX + 1] = {};
};
PartFile in_progress;
volatile std::sig_atomic_t in_progress_kept = 0;

void keep_in_progress(int folder, const std::string& name) {
  in_progress.folder = folder;
  std::memcpy(in_progress.name, name.c_str(), name.size() + 1);
  std::atomic_signal_fence(std::memory_order_seq_cst);
  in_progress_kept = 1;
}

void forget_in_progress() {
  in_progress_kept = 0;
  std::atomic_signal_fence(std::memory_order_seq_cst);
}

// Every signal held back while a part-file comes or goes, so that a handler
// never sees it half made or half gone.
class SignalsHeld {
 public:
  SignalsHeld() {
    sigset_t all;
    sigfillset(&all);
    pthread_sigmask(SIG_BLOCK, &all, &before_);
  }
  ~SignalsHeld() { pthread_sigmask(SIG_SETMASK, &before_, nullptr); }
  SignalsHeld(const SignalsHeld&) = delete;
  SignalsHeld& operator=(const SignalsHeld&) = delete;

 private:
  sigset_t before_;
};

// The hidden name of the new file without its random part; the old name is
// cut, never inside a UTF-8 character, to keep the whole within NAME_MAX.
std::string part_file_prefix(const std::string& target) {
  std::string name = target;
  const std::size_t room = NAME_MAX - TEMPORARY_PREFIX.size() - 1 - RANDOM_LENGTH;
  if (name.size() > room) {
    std::size_t cut = room;
    while (cut > 0 && is_utf8_continuation(static_cast<unsigned char>(name[cut]))) --cut;
    name.resize(cut);
  }
  return std::string(TEMPORARY_PREFIX) + name + ".";
}

std::string random_part() {
  unsigned char bytes[RANDOM_LENGTH] = {};
  if (getrandom(bytes, sizeof bytes, 0) != static_cast<ssize_t>(sizeof bytes)) {
    static std::atomic<unsigned> counter{0};
    const unsigned seed = static_cast<unsigned>(getpid()) * 2654435761u + counter++;
    for (std::size_t i = 0; i < sizeof bytes; ++i) bytes[i] = static_cast<unsigned char>(seed >> (i * 5));
  }
  std::string part;
  for (const unsigned char byte : bytes) part += RANDOM_CHARACTERS[byte % RANDOM_CHARACTERS.size()];
  return part;
}

bool same_file(const struct stat& file, const struct stat& other) {
  return file.st_dev == other.st_dev && file.st_ino == other.st_ino;
}

// Whether the lock on fd was taken: false only when another program holds
// it. A file system without locks tells nothing, and counts as taken.
bool lock_or_no_locks(int fd) { return flock(fd, LOCK_EX | LOCK_NB) == 0 || errno != EWOULDBLOCK; }

// Removes the part-files of a target (prefix and six characters) that no
// running program holds: they were left by one that was killed.
void remove_left_part_files(int folder, const std::string& prefix) {
  const int listing = openat(folder, ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (listing < 0) return;
  DIR* dir = fdopendir(listing);
  if (dir == nullptr) {
    close(listing);
    return;
  }
  std::vector<std::string> left;
  while (const dirent* item = readdir(dir)) {
    const std::string_view name = item->d_name;
    if (name.size() == prefix.size() + RANDOM_LENGTH && name.starts_with(prefix)) left.emplace_back(name);
  }
  closedir(dir);
  for (const std::string& name : left) {
    const int fd = openat(folder, name.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
    if (fd < 0) continue;
    struct stat opened {};
    struct stat named {};
    if (flock(fd, LOCK_EX | LOCK_NB) == 0 && fstat(fd, &opened) == 0 && S_ISREG(opened.st_mode) &&
        fstatat(folder, name.c_str(), &named, AT_SYMLINK_NOFOLLOW) == 0 && same_file(opened, named)) {
      unlinkat(folder, name.c_str(), 0);
    }
    close(fd);
  }
}

// Creates a part-file in folder, locked, under the name it returns in
// name; -1 with errno on failure. One that another program removes as left
// behind before the lock is taken is given up for another name.
int create_part_file(int folder, const std::string& prefix, std::string& name) {
  for (int tries = 0; tries < MOST_TRIES; ++tries) {
    name = prefix + random_part();
    const int fd = openat(folder, name.c_str(), O_RDWR | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
    if (fd < 0 && errno == EEXIST) continue;
    if (fd < 0) return -1;
    struct stat created {};
    struct stat named {};
    if (lock_or_no_locks(fd) && fstat(fd, &created) == 0 &&
        fstatat(folder, name.c_str(), &named, AT_SYMLINK_NOFOLLOW) == 0 && same_file(created, named)) {
      return fd;
    }
    close(fd);
  }
  errno = EEXIST;
  return -1;
}

// The folder's entries on the disk, the rename among them. The folder handle
// of a replacement is O_PATH, on which fsync fails: the folder is opened
// again for it. The new file holds the name whatever the result, so a
// failure is not reported.
void sync_folder(int folder) {
  const int fd = openat(folder, ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd < 0) return;
  fsync(fd);
  close(fd);
}

// The new file is the old one's successor: same permissions, and the same
// owner and group where this user may give them.
bool take_over_permissions(int fd, const struct stat& old) {
  return fchmod(fd, old.st_mode & 07777) == 0 && (fchown(fd, old.st_uid, old.st_gid) == 0 || errno == EPERM);
}

}  // namespace

int create_replacement(std::string_view dos_path, Replacement& replacement) {
  replacement = {};
  ResolvedPath resolved;
  if (const int error = resolve_dos_path(dos_path, resolved); error != 0) return error;
  if (!resolved.exists) return DOS_FILE_NOT_FOUND;
  if (!may_replace_entry(resolved.linux_path)) return DOS_ACCESS_DENIED;
  std::string target;
  const int folder = open_real_folder(resolved.linux_path, target);
  if (folder < 0) return DOS_ACCESS_DENIED;
  struct stat old {};
  if (fstatat(folder, target.c_str(), &old, AT_SYMLINK_NOFOLLOW) != 0 || !S_ISREG(old.st_mode) ||
      is_withheld(old, Access::write)) {
    close(folder);
    return DOS_ACCESS_DENIED;
  }
  const std::string prefix = part_file_prefix(target);
  remove_left_part_files(folder, prefix);
  leave_nothing_behind_at_exit();
  const SignalsHeld held;
  std::string name;
  const int fd = create_part_file(folder, prefix, name);
  if (fd < 0) {
    const int error = errno;
    close(folder);
    return dos_error_from_errno(error, DOS_PATH_NOT_FOUND);
  }
  if (!take_over_permissions(fd, old)) {
    close(fd);
    unlinkat(folder, name.c_str(), 0);
    close(folder);
    return DOS_ACCESS_DENIED;
  }
  replacement = {fd, folder, name, target};
  keep_in_progress(folder, name);
  return 0;
}

int commit_replacement(Replacement& replacement) {
  // The data reaches the disk before the name moves: a crash just after the
  // rename finds the new file whole in the old one's place, never a file
  // whose data was still to be written. Data that cannot be made to last
  // does not replace the old file.
  const bool lasting = fsync(replacement.handle) == 0;
  bool renamed = false;
  {
    const SignalsHeld held;
    // Renamed while still locked, so that no other program takes it for left behind.
    renamed = lasting && renameat(replacement.folder, replacement.temporary.c_str(), replacement.folder,
                                  replacement.target.c_str()) == 0;
    if (!renamed) unlinkat(replacement.folder, replacement.temporary.c_str(), 0);
    forget_in_progress();
  }
  if (renamed) sync_folder(replacement.folder);
  close(replacement.handle);
  close(replacement.folder);
  replacement.handle = NO_FILE_HANDLE;
  replacement.folder = NO_FILE_HANDLE;
  return renamed ? 0 : DOS_ACCESS_DENIED;
}

void discard_replacement(Replacement& replacement) {
  if (replacement.folder == NO_FILE_HANDLE) return;
  {
    const SignalsHeld held;
    unlinkat(replacement.folder, replacement.temporary.c_str(), 0);
    forget_in_progress();
  }
  if (replacement.handle != NO_FILE_HANDLE) close(replacement.handle);
  close(replacement.folder);
  replacement.handle = NO_FILE_HANDLE;
  replacement.folder = NO_FILE_HANDLE;
}

void remove_part_file_now() {
  if (!in_progress_kept) return;
  unlinkat(in_progress.folder, in_progress.name, 0);
  in_progress_kept = 0;
}

}  // namespace dos
