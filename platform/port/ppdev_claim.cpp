/*
 * Puts a time limit on a blocking PPCLAIM by letting SIGALRM interrupt it, then puts the previous
 * signal action back.
 */
#include "platform/port/ppdev_claim.h"

#include <linux/ppdev.h>
#include <signal.h>
#include <sys/ioctl.h>
#include <unistd.h>

#include <cerrno>

namespace port {
namespace {

// Empty but needed: the default action of SIGALRM would end the program.
void interrupt_only(int) {}

}  // namespace

int claim_ppdev_within(int fd, unsigned claim_seconds) {
  struct sigaction wake {}, previous {};
  wake.sa_handler = interrupt_only;
  sigemptyset(&wake.sa_mask);
  wake.sa_flags = 0;  // no SA_RESTART: the alarm must end the ioctl
  sigaction(SIGALRM, &wake, &previous);
  // With 0 seconds alarm() sets no timer, and the claim could wait without end.
  alarm(claim_seconds);
  const int result = ioctl(fd, PPCLAIM);
  const int error = errno;
  alarm(0);
  sigaction(SIGALRM, &previous, nullptr);
  if (result == 0) return 0;
  return error == EINTR ? EBUSY : error;
}

}  // namespace port
