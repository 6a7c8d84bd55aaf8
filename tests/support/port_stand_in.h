#pragma once
#include <string>

#include "tests/support/child_process.h"

// corvantix-sim parport: a ppdev device at the PC end of a cable file, for
// the runs of QX's ppdev port and of qx-portcheck without a printer port.
namespace test_support {

class PortStandIn {
 public:
  // Mounts the stand-in at folder (made when missing) and waits until its
  // file system is there; throws std::runtime_error when it does not come
  // (no FUSE), so that the test fails.
  PortStandIn(const std::string& folder, const std::string& cable);
  ~PortStandIn();
  PortStandIn(const PortStandIn&) = delete;
  PortStandIn& operator=(const PortStandIn&) = delete;

  // The device for QX_PORT.
  std::string device() const { return folder_ + "/parport0"; }
  // The stand-in's state file: "claimed: no\nlast claim: released\npc clock: high\n...".
  std::string state() const;
  // Whether the state came to hold line (such as "last claim: released").
  bool wait_for_state(const std::string& line) const;
  // SIGTERM, then whether it ended with code 0 and its folder unmounted.
  bool stop();
  Process& process() { return process_; }

 private:
  std::string folder_;
  Process process_;
};

}  // namespace test_support
