#include "portcheck/ppdev_probe.h"

#include <fcntl.h>
#include <linux/ppdev.h>
#include <signal.h>
#include <sys/ioctl.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>

#include "platform/port/cable_format.h"

namespace portcheck {
namespace {

void interrupt_only(int) {}

// The claim, interrupted by an alarm when it has waited claim_seconds.
int claim_within(int fd, unsigned claim_seconds) {
  struct sigaction wake {}, previous {};
  wake.sa_handler = interrupt_only;
  sigemptyset(&wake.sa_mask);
  wake.sa_flags = 0;  // no SA_RESTART: the alarm must end the ioctl
  sigaction(SIGALRM, &wake, &previous);
  alarm(claim_seconds);
  const int result = ioctl(fd, PPCLAIM);
  const int error = errno;
  alarm(0);
  sigaction(SIGALRM, &previous, nullptr);
  return result == 0 ? 0 : error;
}

}  // namespace

PpdevProbe::~PpdevProbe() {
  ioctl(fd_, PPRELEASE);
  close(fd_);
}

std::optional<LinkLines> PpdevProbe::read_lines() {
  std::uint8_t data = 0;
  std::uint8_t status = 0;
  if (ioctl(fd_, PPRDATA, &data) != 0 || ioctl(fd_, PPRSTATUS, &status) != 0) return std::nullopt;
  // The cable's PC byte is laid out as the data register: D0 and D1.
  return LinkLines{(data & port::CABLE_PC_DATA) != 0, (data & port::CABLE_PC_CLOCK) != 0, (status & port::STATUS_SELECT) != 0,
                   (status & port::STATUS_PAPER_END) != 0};
}

PpdevAttempt open_and_claim(const std::string& device, unsigned claim_seconds) {
  const int fd = open(device.c_str(), O_RDWR | O_CLOEXEC);
  if (fd < 0) return {nullptr, PpdevStep::OPEN, errno};
  const int error = claim_within(fd, claim_seconds);
  if (error != 0) {
    close(fd);
    return {nullptr, PpdevStep::CLAIM, error};
  }
  return {std::make_unique<PpdevProbe>(fd), PpdevStep::CLAIM, 0};
}

}  // namespace portcheck
