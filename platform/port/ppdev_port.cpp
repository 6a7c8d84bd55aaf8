#include "platform/port/ppdev_port.h"

#include <fcntl.h>
#include <linux/ppdev.h>
#include <sys/ioctl.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "platform/port/port_error.h"
#include "platform/port/ppdev_claim.h"

namespace port {
namespace {

constexpr const char* REMEDY =
    "a ppdev port needs the modules parport_pc and ppdev (sudo modprobe -a parport_pc ppdev) and a user in "
    "group lp (sudo usermod -aG lp $USER, then log in again)";

[[noreturn]] void refuse(const std::string& device, const char* action, int error) {
  throw PortError("QX: printer port " + device + ": cannot " + action + ": " + std::strerror(error) + "; " + REMEDY);
}

}  // namespace

PpdevPort::PpdevPort(const std::string& device) {
  fd_ = open(device.c_str(), O_RDWR | O_CLOEXEC);
  if (fd_ < 0) refuse(device, "open it", errno);
  constexpr unsigned CLAIM_SECONDS = 3;
  if (const int error = claim_ppdev_within(fd_, CLAIM_SECONDS); error != 0) {
    close(fd_);
    // A file that is no ppdev device answers the claim with ENOTTY.
    if (error == EBUSY) {
      throw PortError("QX: printer port " + device + ": cannot claim it: another program holds the port; end it (a "
                      "second qx or a printer daemon) and try again");
    }
    refuse(device, "claim it", error == ENOTTY ? ENODEV : error);
  }
}

PpdevPort::~PpdevPort() {
  ioctl(fd_, PPRELEASE);
  close(fd_);
}

// The port's own error indications play no part in the link, so the ioctl
// results are not looked at once the port is claimed.
void PpdevPort::write_data(std::uint8_t value) { ioctl(fd_, PPWDATA, &value); }

std::uint8_t PpdevPort::read_status() {
  std::uint8_t status = 0;
  ioctl(fd_, PPRSTATUS, &status);
  return status;
}

}  // namespace port
