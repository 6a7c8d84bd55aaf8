#pragma once

namespace port {

// Claims an open ppdev device. The kernel's claim waits while another program
// holds the port, so it is given claim_seconds and then counts as busy.
// Returns 0, or the errno of the failure (EBUSY when the time ran out).
int claim_ppdev_within(int fd, unsigned claim_seconds);

}  // namespace port
