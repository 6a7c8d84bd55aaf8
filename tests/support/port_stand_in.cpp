/*
 * Runs the simulator as a child process and follows it from outside, through the mount table and
 * the state file. The constructor returns only once the device can be seen, so a test may open it
 * at once.
 */
#include "tests/support/port_stand_in.h"

#include <sys/stat.h>

#include <stdexcept>

#include "tests/support/files.h"
#include "tests/support/patience.h"
#include "tests/support/wait_for.h"

namespace test_support {
namespace {

ProcessOptions stand_in_command(const std::string& folder, const std::string& cable) {
  ::mkdir(folder.c_str(), 0700);
  return {{QX_BIN_DIR "/corvantix-sim", "parport", folder, "--cable", cable}, "", {}};
}

}  // namespace

PortStandIn::PortStandIn(const std::string& folder, const std::string& cable)
    : folder_(folder), process_(stand_in_command(folder, cable)) {
  // FUSE missing is a failure: the ppdev path is then untested.
  if (!wait_for([&] { return mounted_at(folder_) && file_exists(device()); }, PATIENCE)) {
    // The destructor does not run when the constructor throws, so the child is stopped here.
    process_.stop();
    throw std::runtime_error("corvantix-sim parport did not mount at " + folder_ + ": " + process_.errors());
  }
}

PortStandIn::~PortStandIn() {
  // After a successful stop() nothing is mounted, and the child is not stopped twice.
  if (mounted_at(folder_)) stop();
}

std::string PortStandIn::state() const { return read_file(folder_ + "/state"); }

bool PortStandIn::wait_for_state(const std::string& line) const {
  // The newline demands a whole line ending: "pc clock: hi" does not match "pc clock: high".
  return wait_for([&] { return state().find(line + "\n") != std::string::npos; }, PATIENCE);
}

bool PortStandIn::stop() {
  process_.stop();
  return process_.exit_code() == 0 && !mounted_at(folder_);
}

}  // namespace test_support
