/*
 * Opens a parallel port device, claims it and reads its registers through the descriptor.
 * open_and_claim closes the descriptor itself if the claim fails; after success the probe owns it
 * until destroyed.
 */
#include "portcheck/ppdev_probe.h"

#include <fcntl.h>
#include <linux/ppdev.h>
#include <sys/ioctl.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>

#include "platform/port/cable_format.h"
#include "platform/port/ppdev_claim.h"

namespace portcheck {

PpdevProbe::~PpdevProbe() {
  // The release needs the descriptor still open, so it comes before the close.
  ioctl(fd_, PPRELEASE);
  close(fd_);
}

std::optional<LinkLines> PpdevProbe::read_lines() {
  std::uint8_t data = 0;
  std::uint8_t status = 0;
  // If either register cannot be read there is no reading at all, so stale zeros are not shown as
  // low lines.
  if (ioctl(fd_, PPRDATA, &data) != 0 || ioctl(fd_, PPRSTATUS, &status) != 0) return std::nullopt;
  // The cable's PC byte is laid out as the data register: D0 and D1.
  return LinkLines{(data & port::CABLE_PC_DATA) != 0, (data & port::CABLE_PC_CLOCK) != 0, (status & port::STATUS_SELECT) != 0,
                   (status & port::STATUS_PAPER_END) != 0};
}

PpdevAttempt open_and_claim(const std::string& device, unsigned claim_seconds) {
  const int fd = open(device.c_str(), O_RDWR | O_CLOEXEC);
  if (fd < 0) return {nullptr, PpdevStep::OPEN, errno};
  const int error = port::claim_ppdev_within(fd, claim_seconds);
  if (error != 0) {
    close(fd);
    return {nullptr, PpdevStep::CLAIM, error};
  }
  return {std::make_unique<PpdevProbe>(fd), PpdevStep::CLAIM, 0};
}

}  // namespace portcheck
