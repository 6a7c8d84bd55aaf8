/*
 * Connects one end of the simulated link to a small file that both programs map as shared memory.
 * CableEnd::open makes the file if needed, checks it, locks the byte of its own end and maps it;
 * after that read_pc and write_status are plain atomic loads and stores on the two bytes. Before
 * open has succeeded there is no mapping, so neither may be called on a CableEnd.
 */
#include "sim/wire.h"

#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstring>

#include "platform/port/cable_format.h"
#include "platform/port/cable_hold.h"
#include "sim/posix_files.h"

namespace sim {
namespace {

std::string errno_text() { return std::strerror(errno); }

// Makes the cable file with the idle levels in one step: a filled temporary
// file in the same folder, then link() to the name, so that the other end
// never sees a file of the wrong size. An existing file is used as it is.
std::string create_cable_file(const std::string& path) {
  const auto slash = path.rfind('/');
  const std::string folder = slash == std::string::npos ? "." : path.substr(0, slash);
  // In the same folder because link() cannot cross file systems. mkstemp writes the final name
  // over the X's in place.
  std::string temp = folder + "/.cable-XXXXXX";
  const int fd = mkstemp(temp.data());
  if (fd < 0) return "cannot create a file in " + folder + ": " + errno_text();
  std::uint8_t idle[port::CABLE_FILE_SIZE] = {};
  idle[port::CABLE_PC_OFFSET] = port::CABLE_PC_IDLE;
  idle[port::CABLE_STATUS_OFFSET] = port::CABLE_STATUS_IDLE;
  std::string problem;
  // mkstemp makes the file readable and writable by its owner only, so the mode is set before the
  // name appears.
  if (fchmod(fd, default_file_mode()) != 0 ||
      write(fd, idle, sizeof idle) != static_cast<ssize_t>(sizeof idle)) {
    problem = "cannot write " + temp + ": " + errno_text();
  }
  close(fd);
  // link() does not replace an existing file. EEXIST means that the cable is already there,
  // perhaps made a moment ago by the other end, and counts as success.
  if (problem.empty() && link(temp.c_str(), path.c_str()) != 0 && errno != EEXIST) {
    problem = "cannot create " + path + ": " + errno_text();
  }
  unlink(temp.c_str());
  return problem;
}

}  // namespace

namespace {

// Carries the two status lines over to the PC's bits, Select to D0 and Paper End to D1; all other
// bits are dropped.
std::uint8_t status_to_pc(std::uint8_t status) {
  return static_cast<std::uint8_t>(((status & port::STATUS_SELECT) != 0 ? port::CABLE_PC_DATA : 0) |
                                   ((status & port::STATUS_PAPER_END) != 0 ? port::CABLE_PC_CLOCK : 0));
}

// The other end is usually another process, so plain accesses would not do. A release store pairs
// with the acquire load there, and data and clock change together because they share one byte.
std::atomic_ref<std::uint8_t> cable_byte(std::uint8_t* bytes, std::uint32_t offset) {
  return std::atomic_ref<std::uint8_t>(bytes[offset]);
}

}  // namespace

CableEnd::~CableEnd() {
  // Still null when open was not called or failed; there is nothing to give back then.
  if (bytes_ == nullptr) return;
  // Must come before munmap, while the byte can still be written, and before close, which gives up
  // the lock on this end.
  write_status(port::CABLE_STATUS_IDLE);
  port::unguard_cable_mapping(bytes_);
  munmap(bytes_, port::CABLE_FILE_SIZE);
  close(fd_);
}

std::string CableEnd::open(const std::string& path) {
  if (std::string problem = create_cable_file(path); !problem.empty()) return problem;
  const int fd = ::open(path.c_str(), O_RDWR | O_CLOEXEC);
  if (fd < 0) return "cannot open " + path + ": " + errno_text();
  struct stat info {};
  // The size is checked before mapping, since touching a mapped page beyond the end of a file
  // raises SIGBUS.
  if (fstat(fd, &info) != 0 || !S_ISREG(info.st_mode) ||
      info.st_size != static_cast<off_t>(port::CABLE_FILE_SIZE)) {
    close(fd);
    return path + " is not a cable file (a regular file of exactly 2 bytes)";
  }
  long holder = 0;
  // Each end locks only its own byte, so the two ends can hold the same file at once while a
  // second program at one end is refused.
  const std::uint32_t own_byte = pc_end_ ? port::CABLE_PC_OFFSET : port::CABLE_STATUS_OFFSET;
  if (const int error = port::lock_cable_end(fd, own_byte, holder); error != 0) {
    close(fd);
    // EAGAIN and EACCES are the two codes for a lock held by someone else; anything else is a
    // failure of the locking itself.
    if (error != EAGAIN && error != EACCES) return "cannot lock " + path + ": " + std::strerror(error);
    return path + ": its " + std::string(pc_end_ ? "PC" : "handheld") + " end is in use by another program" +
           (holder > 0 ? " (pid " + std::to_string(holder) + ")" : std::string());
  }
  void* map = mmap(nullptr, port::CABLE_FILE_SIZE, PROT_READ | PROT_WRITE, MAP_SHARED, fd, 0);
  if (map == MAP_FAILED) {
    const std::string problem = "cannot map " + path + ": " + errno_text();
    close(fd);
    return problem;
  }
  // The members are set only once every step has succeeded, so a failed open leaves nothing for
  // the destructor to undo.
  fd_ = fd;  // kept open: it holds the lock
  bytes_ = static_cast<std::uint8_t*>(map);
  port::guard_cable_mapping(bytes_, port::CABLE_FILE_SIZE,
                            "corvantix-sim: " + path + ": the cable file was cut short while in use", nullptr);
  return {};
}

std::uint8_t CableWire::read_pc() {
  // At the PC's end the handheld's status is translated to the PC's layout, so callers read the
  // same bits at either end.
  if (pc_end_) {
    return status_to_pc(
        cable_byte(bytes_, port::CABLE_STATUS_OFFSET).load(std::memory_order_acquire));
  }
  return cable_byte(bytes_, port::CABLE_PC_OFFSET).load(std::memory_order_acquire);
}

void CableWire::write_status(std::uint8_t status) {
  if (pc_end_) {
    cable_byte(bytes_, port::CABLE_PC_OFFSET).store(status_to_pc(status), std::memory_order_release);
  } else {
    cable_byte(bytes_, port::CABLE_STATUS_OFFSET).store(status, std::memory_order_release);
  }
}

}  // namespace sim
