/*
 * Carries the link's lines through a two-byte shared file in place of a printer port. The
 * constructor opens the file, creating it if it is missing, checks its form, locks one byte and
 * maps both; a failure in these steps is thrown as a PortError whose text ends in a remedy. After
 * that write_data stores into this end's byte and read_status loads the other end's, with no
 * system call. The handheld end passes its bytes through as_status, so both ends can be driven by
 * the same Port calls.
 */
#include "platform/port/cable_port.h"

#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstring>
#include <vector>

#include "platform/dos/terminal.h"
#include "platform/port/cable_format.h"
#include "platform/port/cable_hold.h"
#include "platform/port/port_error.h"

namespace port {
namespace {

constexpr const char* REMEDY = "give QX_PORT=cable:PATH or cable-peer:PATH a file in a folder you may write to";

[[noreturn]] void refuse(const std::string& path, const std::string& reason, const char* remedy = REMEDY) {
  throw PortError("QX: virtual cable " + path + ": " + reason + "; " + remedy);
}

[[noreturn]] void refuse_errno(const std::string& path, const char* action, int error) {
  refuse(path, std::string("cannot ") + action + ": " + std::strerror(error));
}

// Makes the cable file appear under its name already holding the idle
// levels: written under a temporary name first, then linked. If another end
// linked its own file first, that one is used.
void create_cable_file(const std::string& path) {
  const std::size_t slash = path.rfind('/');
  // The temporary file goes into the same folder because link() cannot cross file systems. The
  // slash stays in: /tmp/a gives /tmp/, and a bare name gives an empty folder, which means the
  // current directory.
  const std::string folder = slash == std::string::npos ? std::string() : path.substr(0, slash + 1);
  std::string temporary = folder + ".qx-cable-XXXXXX";
  std::vector<char> name(temporary.begin(), temporary.end());
  name.push_back('\0');
  const int fd = mkostemp(name.data(), O_CLOEXEC);
  if (fd < 0) refuse_errno(path, "create it", errno);
  temporary.assign(name.data());
  const std::uint8_t idle[CABLE_FILE_SIZE] = {CABLE_PC_IDLE, CABLE_STATUS_IDLE};
  const ssize_t count = write(fd, idle, sizeof idle);
  const bool written = count == static_cast<ssize_t>(sizeof idle);
  // A short write sets no errno, so it is reported as a full disk.
  const int write_error = count < 0 ? errno : ENOSPC;
  // The file is not the user's: it gets the usual permissions, not mkstemp's 0600.
  const mode_t mask = umask(0);
  // The mask can be read only by setting it, so the old value goes straight back. fchmod() ignores
  // the mask, hence the explicit 0666 & ~mask: 0644 for a mask of 022.
  umask(mask);
  fchmod(fd, 0666 & ~mask);
  close(fd);
  const int linked = written ? link(temporary.c_str(), path.c_str()) : -1;
  // Saved here because unlink() below may change errno. It counts only when link() was really
  // called, which the earlier test of written ensures.
  const int link_error = errno;
  unlink(temporary.c_str());
  if (!written) refuse_errno(path, "create it", write_error);
  if (linked != 0 && link_error != EEXIST) refuse_errno(path, "create it", link_error);
}

int open_cable_file(const std::string& path) {
  int fd = open(path.c_str(), O_RDWR | O_CLOEXEC);
  if (fd < 0 && errno == ENOENT) {
    create_cable_file(path);
    fd = open(path.c_str(), O_RDWR | O_CLOEXEC);
  }
  if (fd < 0) refuse_errno(path, "open it", errno);
  return fd;
}

// A cable file of the right form: a regular file of exactly 2 bytes.
void check_cable_file(const std::string& path, int fd, struct stat& facts) {
  if (fstat(fd, &facts) != 0) refuse_errno(path, "examine it", errno);
  // Checked before the mapping is used: touching a page of an empty file would raise SIGBUS.
  if (!S_ISREG(facts.st_mode) || facts.st_size != CABLE_FILE_SIZE) {
    const std::string what = S_ISREG(facts.st_mode) ? "it holds " + std::to_string(facts.st_size) + " bytes"
                                                    : std::string("not a regular file");
    refuse(path, "not a cable file (" + what + ", a cable file holds exactly 2 bytes)",
           "remove it or name another file in QX_PORT");
  }
}

const char* end_name(CableEnd end) { return end == CableEnd::PC ? "PC end" : "handheld end"; }

// One program at each end: a second one would take turns with the first on
// the same lines.
void lock_end(const std::string& path, int fd, CableEnd end) {
  long holder = 0;
  // The two ends lock different bytes, so they do not exclude each other. A POSIX record lock
  // belongs to the process, and closing any descriptor of this file in the process drops it.
  const int error = lock_cable_end(fd, end == CableEnd::PC ? CABLE_PC_OFFSET : CABLE_STATUS_OFFSET, holder);
  if (error == 0) return;
  if (error != EAGAIN && error != EACCES) refuse_errno(path, "lock it", error);
  const std::string who = holder > 0 ? "another program (pid " + std::to_string(holder) + ")" : "another program";
  refuse(path, std::string("its ") + end_name(end) + " is in use by " + who,
         "end that program or give QX_PORT another cable file");
}

std::uint8_t* map_cable_file(const std::string& path, int fd) {
  void* bytes = mmap(nullptr, CABLE_FILE_SIZE, PROT_READ | PROT_WRITE, MAP_SHARED, fd, 0);
  if (bytes == MAP_FAILED) refuse_errno(path, "map it", errno);
  guard_cable_mapping(bytes, CABLE_FILE_SIZE,
                      "QX: virtual cable " + path +
                          ": the file was cut short while in use; end the program at its other end, remove the "
                          "file and start again",
                      dos::terminal_restore);
  return static_cast<std::uint8_t*>(bytes);
}

// The handheld end sees D0 as Select and D1 as Paper End, and back.
constexpr std::uint8_t as_status(std::uint8_t pc_lines) {
  // The mask drops the other bits before the shift: 0x01 becomes 0x10, 0x02 becomes 0x20 and 0xFF
  // becomes 0x30.
  return static_cast<std::uint8_t>((pc_lines & (CABLE_PC_DATA | CABLE_PC_CLOCK)) << 4);
}
static_assert(as_status(CABLE_PC_IDLE) == CABLE_STATUS_IDLE);
static_assert(as_status(CABLE_PC_DATA) == STATUS_SELECT);

}  // namespace

CablePort::CablePort(const std::string& path, CableEnd end) : fd_(open_cable_file(path)), end_(end) {
  try {
    struct stat facts {};
    check_cable_file(path, fd_, facts);
    lock_end(path, fd_, end);
    bytes_ = map_cable_file(path, fd_);
    device_ = facts.st_dev;
    inode_ = facts.st_ino;
  } catch (const PortError&) {
    // The destructor does not run when the constructor throws, so the descriptor is closed here,
    // and a lock already taken goes with it.
    close(fd_);
    throw;
  }
  const bool pc = end == CableEnd::PC;
  written_ = bytes_ + (pc ? CABLE_PC_OFFSET : CABLE_STATUS_OFFSET);
  read_ = bytes_ + (pc ? CABLE_STATUS_OFFSET : CABLE_PC_OFFSET);
}

CablePort::~CablePort() {
  // Comes before munmap() because the guard is found by its address, which a later mapping could
  // reuse.
  unguard_cable_mapping(bytes_);
  munmap(bytes_, CABLE_FILE_SIZE);
  close(fd_);  // which releases the lock
}

bool CablePort::is_file(dev_t device, ino_t inode) const { return device == device_ && inode == inode_; }

void CablePort::write_data(std::uint8_t value) {
  const std::uint8_t lines = value & (CABLE_PC_DATA | CABLE_PC_CLOCK);
  // Both lines change in one store, so the other end cannot see one new level without the other.
  std::atomic_ref<std::uint8_t>(*written_).store(end_ == CableEnd::PC ? lines : as_status(lines),
                                                 std::memory_order_release);
}

std::uint8_t CablePort::read_status() {
  const std::uint8_t other = std::atomic_ref<std::uint8_t>(*read_).load(std::memory_order_acquire);
  return end_ == CableEnd::PC ? other : as_status(other);
}

}  // namespace port
