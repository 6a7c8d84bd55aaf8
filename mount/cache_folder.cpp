/*
 * Works out the user's cache folder and keeps one locked folder in it for each run. Two locks work
 * together: the one on the user's folder covers the cleaning up and the making of a new run
 * folder, and the one on the run folder lasts as long as its RunCache. A run folder whose lock can
 * be had is therefore taken as left over. Errors while removing folders are ignored; failures to
 * set up throw CacheFailure.
 */
#include "mount/cache_folder.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <random>
#include <system_error>

namespace qx_mount {
namespace {

// The longest cache folder whose files still have PC paths that QX takes.
constexpr std::size_t MAX_CACHE_PATH = 100;
constexpr const char* RUN_PREFIX = "QM";
constexpr std::size_t RUN_NAME_SIZE = 8;  // QM and six hex digits: an 8.3 name in capitals

bool plain_ascii(const std::string& path) {
  for (const char ch : path) {
    const auto code = static_cast<unsigned char>(ch);
    if (code < 0x20 || code >= 0x7F) return false;
  }
  return true;
}

bool is_run_name(const std::string& name) {
  return name.size() == RUN_NAME_SIZE && name.compare(0, 2, RUN_PREFIX) == 0 &&
         name.find_first_not_of("0123456789ABCDEF", 2) == std::string::npos;
}

[[noreturn]] void cannot(const std::string& what, const std::string& path, int error) {
  throw CacheFailure("qx-mount: cache folder " + path + ": cannot " + what + ": " + std::strerror(error));
}

// A folder of the user's own, that nobody else may look into.
int open_own_folder(const std::string& path) {
  if (::mkdir(path.c_str(), 0700) != 0 && errno != EEXIST) cannot("make it", path, errno);
  // A symbolic link in the last place is refused. Owner and mode are then checked on the
  // descriptor, so they belong to the folder opened even if the path changes meanwhile.
  const int fd = ::open(path.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
  if (fd < 0) cannot("open it as a folder", path, errno);
  struct stat facts {};
  if (::fstat(fd, &facts) != 0 || facts.st_uid != ::geteuid()) {
    ::close(fd);
    throw CacheFailure("qx-mount: cache folder " + path + ": it belongs to another user");
  }
  if ((facts.st_mode & 07777) != 0700 && ::fchmod(fd, 0700) != 0) {
    // Saved first, because close may change errno.
    const int error = errno;
    ::close(fd);
    cannot("make it private", path, error);
  }
  return fd;
}

// Removes the folders of earlier runs that no running mount holds. The
// caller holds the user's cache folder, so that no run is just making its
// own.
void remove_abandoned_runs(const std::string& folder) {
  std::error_code ignored;
  for (const auto& entry : std::filesystem::directory_iterator(folder, ignored)) {
    const std::string name = entry.path().filename();
    if (!is_run_name(name)) continue;
    const int fd = ::open(entry.path().c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    if (fd < 0) continue;
    // The system drops a lock when its process ends, so a killed run's folder can be locked here,
    // while a live run's fails at once and is left alone.
    if (::flock(fd, LOCK_EX | LOCK_NB) == 0) std::filesystem::remove_all(entry.path(), ignored);
    ::close(fd);
  }
}

}  // namespace

std::string user_cache_folder() {
  const char* cache_home = std::getenv("XDG_CACHE_HOME");
  if (cache_home != nullptr && cache_home[0] == '/') return std::string(cache_home) + "/qx-mount";
  const char* home = std::getenv("HOME");
  if (home == nullptr || home[0] != '/') {
    throw CacheFailure("qx-mount: no cache folder: neither XDG_CACHE_HOME nor HOME is an absolute path");
  }
  return std::string(home) + "/.cache/qx-mount";
}

RunCache::RunCache(const std::string& user_cache) {
  // With the slash and the 8 characters of the run name, 91 characters remain for the user's
  // folder.
  if (!plain_ascii(user_cache) || user_cache.size() + 1 + RUN_NAME_SIZE > MAX_CACHE_PATH) {
    throw CacheFailure("qx-mount: cache folder " + user_cache + ": not a plain ASCII path of at most " +
                       std::to_string(MAX_CACHE_PATH - 1 - RUN_NAME_SIZE) + " characters (set XDG_CACHE_HOME)");
  }
  std::error_code ignored;
  // An error here shows up again when open_own_folder tries to make the folder.
  std::filesystem::create_directories(std::filesystem::path(user_cache).parent_path(), ignored);
  const int folder = open_own_folder(user_cache);
  ::flock(folder, LOCK_EX);  // runs starting together take turns
  remove_abandoned_runs(user_cache);
  std::random_device random;
  // Starting with EEXIST enters the loop; only a name already taken leads to another try.
  int error = EEXIST;
  for (int attempt = 0; attempt < 100 && error == EEXIST; ++attempt) {
    char name[RUN_NAME_SIZE + 1];
    // The mask keeps the number to six digits: 0x1A2B gives "QM001A2B", which with its end mark
    // fills the array exactly.
    std::snprintf(name, sizeof name, "%s%06X", RUN_PREFIX, static_cast<unsigned>(random() & 0xFFFFFFu));
    path_ = user_cache + "/" + name;
    error = ::mkdir(path_.c_str(), 0700) == 0 ? 0 : errno;
  }
  const bool made = error == 0;
  if (made) {
    // Locked before the user's folder is released; otherwise another starting run could take this
    // folder for an abandoned one and remove it.
    held_ = ::open(path_.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    if (held_ < 0 || ::flock(held_, LOCK_EX | LOCK_NB) != 0) error = errno;
  }
  if (error != 0 && made) ::rmdir(path_.c_str());
  ::close(folder);  // and with it the lock on the user's cache folder
  if (error != 0) {
    // The destructor does not run when the constructor throws, so the descriptor is closed here.
    if (held_ >= 0) ::close(held_);
    cannot("make a folder in it", user_cache, error);
  }
}

RunCache::~RunCache() {
  std::error_code ignored;
  // Removed while still locked, so that another run's cleaning up passes over it.
  std::filesystem::remove_all(path_, ignored);
  ::close(held_);
}

}  // namespace qx_mount
