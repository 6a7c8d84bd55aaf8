/*
 * Reads the lines of a virtual cable as a bystander. Each read_lines call tries to map the file
 * until that works once, then loads both bytes from the kept mapping; without a file of the right
 * form the caller gets nullopt and can ask again. It takes no lock, so it does not compete with
 * the two ends.
 */
#include "portcheck/cable_probe.h"

#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>

#include "platform/port/cable_format.h"
#include "platform/port/cable_hold.h"

namespace portcheck {

CableProbe::CableProbe(std::string path) : path_(std::move(path)) {}

CableProbe::~CableProbe() {
  if (bytes_ == nullptr) return;
  port::unguard_cable_mapping(bytes_);
  munmap(bytes_, port::CABLE_FILE_SIZE);
}

// The file may appear after the check started: the first end to start makes it.
bool CableProbe::map_file() {
  const int fd = open(path_.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return false;
  struct stat facts {};
  void* bytes = MAP_FAILED;
  if (fstat(fd, &facts) == 0 && S_ISREG(facts.st_mode) && facts.st_size == port::CABLE_FILE_SIZE) {
    bytes = mmap(nullptr, port::CABLE_FILE_SIZE, PROT_READ, MAP_SHARED, fd, 0);
  }
  // The mapping outlasts the descriptor, and with no lock held nothing needs it open.
  close(fd);
  if (bytes == MAP_FAILED) return false;
  bytes_ = static_cast<std::uint8_t*>(bytes);
  port::guard_cable_mapping(bytes_, port::CABLE_FILE_SIZE,
                            "qx-portcheck: virtual cable " + path_ + ": the file was cut short while it was watched",
                            nullptr);
  return true;
}

std::optional<LinkLines> CableProbe::read_lines() {
  if (bytes_ == nullptr && !map_file()) return std::nullopt;
  // Each end stores its byte with single-byte atomic stores.
  const auto load = [this](std::uint32_t offset) {
    return std::atomic_ref<std::uint8_t>(bytes_[offset]).load(std::memory_order_acquire);
  };
  const std::uint8_t pc = load(port::CABLE_PC_OFFSET);
  // A second, separate load: either end may store between the two, so the pair is no single
  // snapshot.
  const std::uint8_t status = load(port::CABLE_STATUS_OFFSET);
  return LinkLines{(pc & port::CABLE_PC_DATA) != 0, (pc & port::CABLE_PC_CLOCK) != 0,
                   (status & port::STATUS_SELECT) != 0, (status & port::STATUS_PAPER_END) != 0};
}

}  // namespace portcheck
