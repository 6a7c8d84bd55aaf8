#include "platform/port/cable_file.h"

#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <vector>

#include "platform/port/cable_format.h"
#include "platform/port/cable_hold.h"

namespace port {
namespace {

using Step = CableFailure::Step;

[[noreturn]] void fail(Step step, int error) { throw CableFailure{step, error}; }

// Makes the cable file appear under its name already holding the idle
// levels: written under a temporary name first, then linked, so that the
// other end never sees a file of the wrong size. If another end linked its
// own file first, that one is used.
void create_cable_file(const std::string& path) {
  const std::size_t slash = path.rfind('/');
  const std::string folder = slash == std::string::npos ? std::string() : path.substr(0, slash + 1);
  const std::string temporary = folder + ".qx-cable-XXXXXX";
  std::vector<char> name(temporary.begin(), temporary.end());
  name.push_back('\0');
  const int fd = mkostemp(name.data(), O_CLOEXEC);
  if (fd < 0) fail(Step::CREATE, errno);
  const std::uint8_t idle[CABLE_FILE_SIZE] = {CABLE_PC_IDLE, CABLE_STATUS_IDLE};
  const ssize_t count = write(fd, idle, sizeof idle);
  const bool written = count == static_cast<ssize_t>(sizeof idle);
  const int write_error = count < 0 ? errno : ENOSPC;
  // The file is not the user's: it gets the usual permissions, not mkstemp's 0600.
  const mode_t mask = umask(0);
  umask(mask);
  fchmod(fd, 0666 & ~mask);
  close(fd);
  const int linked = written ? link(name.data(), path.c_str()) : -1;
  const int link_error = errno;
  unlink(name.data());
  if (!written) fail(Step::CREATE, write_error);
  if (linked != 0 && link_error != EEXIST) fail(Step::CREATE, link_error);
}

int open_cable_file(const std::string& path) {
  int fd = open(path.c_str(), O_RDWR | O_CLOEXEC);
  if (fd < 0 && errno == ENOENT) {
    create_cable_file(path);
    fd = open(path.c_str(), O_RDWR | O_CLOEXEC);
  }
  if (fd < 0) fail(Step::OPEN, errno);
  return fd;
}

// A cable file of the right form, a regular file of exactly 2 bytes, that
// holds line levels only: any other file of 2 bytes is someone's data.
void check_cable_file(int fd, struct stat& facts) {
  if (fstat(fd, &facts) != 0) fail(Step::EXAMINE, errno);
  if (!S_ISREG(facts.st_mode) || facts.st_size != CABLE_FILE_SIZE) {
    throw CableFailure{Step::FORM, 0, S_ISREG(facts.st_mode), static_cast<long long>(facts.st_size)};
  }
  std::uint8_t levels[CABLE_FILE_SIZE] = {};
  const ssize_t got = pread(fd, levels, sizeof levels, 0);
  if (got < 0) fail(Step::EXAMINE, errno);
  if (got != static_cast<ssize_t>(sizeof levels)) throw CableFailure{Step::FORM, 0, true, got};
  const std::uint8_t lines[CABLE_FILE_SIZE] = {CABLE_PC_LINES, CABLE_STATUS_LINES};
  static_assert(CABLE_PC_OFFSET == 0 && CABLE_STATUS_OFFSET == 1);
  for (std::uint32_t offset = 0; offset < CABLE_FILE_SIZE; ++offset) {
    if ((levels[offset] & ~lines[offset]) != 0) {
      throw CableFailure{Step::LEVELS, 0, true, CABLE_FILE_SIZE, 0, offset, levels[offset]};
    }
  }
}

// One program at each end: a second one would take turns with the first on
// the same lines.
void lock_end(int fd, CableEnd end) {
  long holder = 0;
  const int error = lock_cable_end(fd, end == CableEnd::PC ? CABLE_PC_OFFSET : CABLE_STATUS_OFFSET, holder);
  if (error == 0) return;
  if (error != EAGAIN && error != EACCES) fail(Step::LOCK, error);
  throw CableFailure{Step::IN_USE, error, true, 0, holder};
}

}  // namespace

std::string stray_levels(const CableFailure& failure) {
  char text[sizeof "its byte 0 holds 0xFF, which no line levels make"];
  std::snprintf(text, sizeof text, "its byte %u holds 0x%02X, which no line levels make",
                static_cast<unsigned>(failure.offset), static_cast<unsigned>(failure.value));
  return text;
}

CableFile::CableFile(const std::string& path, CableEnd end, const std::string& cut_short_line, void (*restore)())
    : fd_(open_cable_file(path)) {
  try {
    struct stat facts {};
    check_cable_file(fd_, facts);
    lock_end(fd_, end);
    map(PROT_READ | PROT_WRITE, cut_short_line, restore);
    device_ = facts.st_dev;
    inode_ = facts.st_ino;
  } catch (const CableFailure&) {
    close(fd_);
    throw;
  }
}

std::unique_ptr<CableFile> CableFile::watch(const std::string& path, const std::string& cut_short_line) {
  const int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return nullptr;
  std::unique_ptr<CableFile> watcher(new CableFile);
  watcher->fd_ = fd;
  try {
    struct stat facts {};
    check_cable_file(fd, facts);
    watcher->map(PROT_READ, cut_short_line, nullptr);
    watcher->device_ = facts.st_dev;
    watcher->inode_ = facts.st_ino;
  } catch (const CableFailure&) {
    return nullptr;
  }
  // A watcher holds no lock: the mapping is all it keeps.
  close(watcher->fd_);
  watcher->fd_ = -1;
  return watcher;
}

void CableFile::map(int protection, const std::string& cut_short_line, void (*restore)()) {
  void* mapped = mmap(nullptr, CABLE_FILE_SIZE, protection, MAP_SHARED, fd_, 0);
  if (mapped == MAP_FAILED) fail(Step::MAP, errno);
  bytes_ = static_cast<std::uint8_t*>(mapped);
  guard_cable_mapping(bytes_, CABLE_FILE_SIZE, cut_short_line, restore);
}

CableFile::~CableFile() {
  if (bytes_ != nullptr) {
    unguard_cable_mapping(bytes_);
    munmap(bytes_, CABLE_FILE_SIZE);
  }
  if (fd_ >= 0) close(fd_);  // which releases the lock
}

}  // namespace port
