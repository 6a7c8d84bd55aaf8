#include "platform/port/ppdev_port.h"

#include <fcntl.h>
#include <linux/parport.h>
#include <linux/ppdev.h>
#include <sys/ioctl.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <iterator>

#include "platform/dos/way_out.h"
#include "platform/port/cable_format.h"
#include "platform/port/port_error.h"
#include "platform/port/ppdev_claim.h"

namespace port {
namespace {

constexpr const char* REMEDY =
    "a ppdev port needs the modules parport_pc and ppdev (sudo modprobe -a parport_pc ppdev) and a user in "
    "group lp (sudo usermod -aG lp $USER, then log in again)";
// The cable's PC byte is laid out as the data register: data low, clock high.
constexpr std::uint8_t IDLE_LINES = CABLE_PC_IDLE;

[[noreturn]] void refuse(const std::string& device, const char* action, int error) {
  throw PortError("QX: printer port " + device + ": cannot " + action + ": " + std::strerror(error) + "; " + REMEDY);
}

// The claimed port as a signal handler sees it: plain data only.
volatile std::sig_atomic_t claimed_fd = -1;
constexpr int ENDING_SIGNALS[] = {SIGINT, SIGTERM, SIGHUP, SIGQUIT};
struct sigaction earlier_actions[std::size(ENDING_SIGNALS)];

// Async-signal-safe: two requests of the driver.
void release_claimed() {
  const int fd = claimed_fd;
  if (fd < 0) return;
  claimed_fd = -1;
  std::uint8_t idle = IDLE_LINES;
  ioctl(fd, PPWDATA, &idle);
  ioctl(fd, PPRELEASE);
}

// Releases the port, then hands the signal on to whoever handled it before
// (the terminal's restore, or the default action): it is raised again with
// that action back in place and arrives once this handler returns.
void on_ending_signal(int signal_number) {
  release_claimed();
  for (std::size_t i = 0; i < std::size(ENDING_SIGNALS); ++i) {
    if (ENDING_SIGNALS[i] == signal_number) sigaction(signal_number, &earlier_actions[i], nullptr);
  }
  raise(signal_number);
}

void release_on_ending_signals(int fd) {
  claimed_fd = fd;
  for (std::size_t i = 0; i < std::size(ENDING_SIGNALS); ++i) {
    struct sigaction action {};
    action.sa_handler = on_ending_signal;
    sigemptyset(&action.sa_mask);
    for (const int other : ENDING_SIGNALS) sigaddset(&action.sa_mask, other);
    action.sa_flags = SA_RESTART;
    sigaction(ENDING_SIGNALS[i], &action, &earlier_actions[i]);
    // A signal the program ignores stays ignored.
    if (earlier_actions[i].sa_handler == SIG_IGN) sigaction(ENDING_SIGNALS[i], &earlier_actions[i], nullptr);
  }
}

// The earlier handlers back, unless another part has put its own in since.
void restore_ending_signals() {
  for (std::size_t i = 0; i < std::size(ENDING_SIGNALS); ++i) {
    struct sigaction current {};
    sigaction(ENDING_SIGNALS[i], nullptr, &current);
    if (current.sa_handler == on_ending_signal) sigaction(ENDING_SIGNALS[i], &earlier_actions[i], nullptr);
  }
}

}  // namespace

PpdevPort::PpdevPort(const std::string& device) : device_(device) {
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
  // Whatever a program before left: the plain port's mode, and the data
  // lines driven by the PC, not read from the other end.
  int mode = IEEE1284_MODE_COMPAT;
  int forward = 0;
  const char* step = nullptr;
  if (ioctl(fd_, PPSETMODE, &mode) != 0) step = "set compatibility mode";
  else if (ioctl(fd_, PPDATADIR, &forward) != 0) step = "drive its data lines";
  if (step != nullptr) {
    const int error = errno;
    ioctl(fd_, PPRELEASE);
    close(fd_);
    refuse(device, step, error);
  }
  release_on_ending_signals(fd_);
}

PpdevPort::~PpdevPort() {
  release_claimed();
  restore_ending_signals();
  close(fd_);
}

[[noreturn]] void PpdevPort::fail(int error) const {
  release_claimed();
  dos::leave_nothing_behind();
  std::fprintf(stderr, "QX: printer port %s: failed in the middle of the run: %s; see that the port and the cable "
               "are in place (qx-portcheck)\n", device_.c_str(), std::strerror(error));
  std::exit(EXIT_NO_PORT);
}

void PpdevPort::write_data(std::uint8_t value) {
  while (ioctl(fd_, PPWDATA, &value) != 0) {
    if (errno != EINTR) fail(errno);
  }
}

std::uint8_t PpdevPort::read_status() {
  std::uint8_t status = 0;
  while (ioctl(fd_, PPRSTATUS, &status) != 0) {
    if (errno != EINTR) fail(errno);
  }
  return status;
}

}  // namespace port
