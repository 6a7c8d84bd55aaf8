#include "platform/dos/dos_files.h"

#include <fcntl.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstddef>
#include <string>

#include "platform/dos/control_bytes.h"
#include "platform/dos/dos_codes.h"
#include "platform/dos/dos_directory.h"
#include "platform/dos/dos_path.h"
#include "platform/dos/dos_time.h"
#include "platform/dos/view_root.h"

namespace dos {
namespace {

constexpr off_t FOUR_GIB = off_t{1} << 32;
// As DOS refuses them: a hidden entry (a dot-file) is no more replaced than a
// read-only one, so that reads and writes agree on what the DOS view offers.
constexpr std::uint8_t NOT_REPLACEABLE = ATTR_DIRECTORY | ATTR_SYSTEM | ATTR_READ_ONLY | ATTR_HIDDEN;

// Opens a regular file and nothing else, judged by what was opened: a
// withheld file (view_root.h) is refused too. O_NONBLOCK keeps a FIFO that
// took the name's place from blocking the open; it is cleared again at once.
int open_regular(const std::string& path, int flags, int not_found, int& handle, struct stat& info) {
  const int fd = open_in_view(path, flags | O_NONBLOCK | O_NOCTTY, 0666);
  if (fd < 0) return dos_error_from_errno(errno, not_found);
  const int status = fcntl(fd, F_GETFL);
  if (fstat(fd, &info) != 0 || !S_ISREG(info.st_mode) ||
      is_withheld(info, (flags & O_ACCMODE) == O_RDONLY ? Access::read : Access::write) || status < 0 ||
      fcntl(fd, F_SETFL, status & ~O_NONBLOCK) != 0) {
    close(fd);
    return DOS_ACCESS_DENIED;
  }
  handle = fd;
  return 0;
}

// The attribute of an existing entry, as its DOS view shows it: its own name
// tells whether it is hidden.
std::uint8_t attribute_of(const std::string& linux_path) {
  DosEntry entry;
  entry.linux_name = linux_path.substr(linux_path.find_last_of('/') + 1);
  describe_entry(linux_path, entry);
  return entry.attribute;
}

// A new entry's name may hold neither wildcards nor what no DOS name can
// hold; control characters would reach every terminal that lists it.
bool is_creatable_name(std::string_view name) {
  for (const char ch : name) {
    const auto byte = static_cast<unsigned char>(ch);
    if (is_control_byte(byte) || std::string_view("*?<>|\":").find(ch) != std::string_view::npos) return false;
  }
  return true;
}

// How much of count may be written at the handle's offset without passing
// the file size limit: a write that starts at the limit would raise SIGXFSZ,
// which ends the program unless it is ignored.
std::size_t room_below_size_limit(int handle, std::size_t count) {
  rlimit limit{};
  if (getrlimit(RLIMIT_FSIZE, &limit) != 0 || limit.rlim_cur == RLIM_INFINITY) return count;
  const off_t offset = lseek(handle, 0, SEEK_CUR);
  if (offset < 0) return count;
  const auto at = static_cast<rlim_t>(offset);
  if (at >= limit.rlim_cur) return 0;
  return limit.rlim_cur - at < count ? static_cast<std::size_t>(limit.rlim_cur - at) : count;
}

std::size_t clamp_count(unsigned count) { return count > INT_MAX ? std::size_t{INT_MAX} : count; }

}  // namespace

int open_for_reading(std::string_view dos_path, int& handle) {
  handle = NO_FILE_HANDLE;
  ResolvedPath resolved;
  if (const int error = resolve_dos_path(dos_path, resolved); error != 0) return error;
  if (!resolved.exists) return DOS_FILE_NOT_FOUND;
  // Looked at before the open, so that no device is ever opened.
  struct stat info {};
  if (!stat_in_view(resolved.linux_path, info)) return dos_error_from_errno(errno, DOS_FILE_NOT_FOUND);
  if (!S_ISREG(info.st_mode) || info.st_size >= FOUR_GIB) return DOS_ACCESS_DENIED;
  int fd = NO_FILE_HANDLE;
  if (const int error = open_regular(resolved.linux_path, O_RDONLY, DOS_FILE_NOT_FOUND, fd, info); error != 0) return error;
  if (info.st_size >= FOUR_GIB) {  // a size DOS cannot tell is never sent
    close(fd);
    return DOS_ACCESS_DENIED;
  }
  handle = fd;
  return 0;
}

int create_file(std::string_view dos_path, int& handle) {
  handle = NO_FILE_HANDLE;
  ResolvedPath resolved;
  if (const int error = resolve_dos_path(dos_path, resolved); error != 0) return error;
  if (resolved.exists) {
    if ((attribute_of(resolved.linux_path) & NOT_REPLACEABLE) != 0) return DOS_ACCESS_DENIED;
  } else if (!is_creatable_name(resolved.final_part)) {
    return DOS_PATH_NOT_FOUND;
  } else if (resolved.final_part.starts_with('.')) {
    return DOS_ACCESS_DENIED;  // it would be a hidden entry
  }
  // Emptied only once what was opened proved to be a file that may be. A new
  // name is made only here (O_EXCL), so that only what this call made is
  // taken away again.
  const int flags = O_RDWR | O_CREAT | (resolved.exists ? 0 : O_EXCL);
  struct stat info {};
  if (const int error = open_regular(resolved.linux_path, flags, DOS_PATH_NOT_FOUND, handle, info); error != 0) {
    return error;
  }
  if (!resolved.exists && !may_replace_entry(resolved.linux_path)) {
    // What was made is one that no later creation of the name may empty
    // (read-only: the umask took every write bit), so it is not kept.
    close(handle);
    handle = NO_FILE_HANDLE;
    unlink_in_view(resolved.linux_path);
    return DOS_ACCESS_DENIED;
  }
  if (ftruncate(handle, 0) == 0) return 0;
  close(handle);
  handle = NO_FILE_HANDLE;
  return DOS_ACCESS_DENIED;
}

int read_file(int handle, void* buffer, unsigned count) {
  const std::size_t wanted = clamp_count(count);
  std::size_t done = 0;
  while (done < wanted) {
    const ssize_t got = read(handle, static_cast<char*>(buffer) + done, wanted - done);
    if (got < 0 && errno == EINTR) continue;
    if (got < 0) return done > 0 ? static_cast<int>(done) : -DOS_ACCESS_DENIED;
    if (got == 0) break;
    done += static_cast<std::size_t>(got);
  }
  return static_cast<int>(done);
}

int write_file(int handle, const void* buffer, unsigned count) {
  if (handle < 0) return 0;
  const std::size_t allowed = room_below_size_limit(handle, clamp_count(count));
  std::size_t done = 0;
  while (done < allowed) {
    const ssize_t put = write(handle, static_cast<const char*>(buffer) + done, allowed - done);
    if (put < 0 && errno == EINTR) continue;
    if (put <= 0) break;  // a full disk (ENOSPC, EFBIG) ends with a short count
    done += static_cast<std::size_t>(put);
  }
  return static_cast<int>(done);
}

int close_file(int handle) {
  if (handle < 0) return DOS_ACCESS_DENIED;
  // Linux releases the handle even when close reports an error.
  return close(handle) == 0 || errno == EINTR ? 0 : DOS_ACCESS_DENIED;
}

int delete_file(std::string_view dos_path) {
  ResolvedPath resolved;
  if (const int error = resolve_dos_path(dos_path, resolved); error != 0) return error;
  if (!resolved.exists) return DOS_FILE_NOT_FOUND;
  if ((attribute_of(resolved.linux_path) & NOT_REPLACEABLE) != 0) return DOS_ACCESS_DENIED;
  if (unlink_in_view(resolved.linux_path) != 0) return dos_error_from_errno(errno, DOS_FILE_NOT_FOUND);
  return 0;
}

bool may_replace_entry(const std::string& linux_path) {
  return (attribute_of(linux_path) & NOT_REPLACEABLE) == 0;
}

int get_file_time(int handle, std::uint16_t& time, std::uint16_t& date) {
  struct stat info {};
  if (fstat(handle, &info) != 0) return DOS_ACCESS_DENIED;
  const DosTimeDate stamp = pack_dos_time(info.st_mtime);
  time = stamp.time;
  date = stamp.date;
  return 0;
}

int set_file_time(int handle, std::uint16_t time, std::uint16_t date) {
  const std::time_t moment = unpack_dos_time({time, date});
  if (moment == static_cast<std::time_t>(-1)) return DOS_ACCESS_DENIED;
  const timespec times[2] = {{0, UTIME_OMIT}, {moment, 0}};
  return futimens(handle, times) == 0 ? 0 : DOS_ACCESS_DENIED;
}

}  // namespace dos
