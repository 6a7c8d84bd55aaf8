// qx-portcheck --loopback against the simulator playing the plug on a
// virtual cable, directly or through the printer-port stand-in as a ppdev
// device: every combination followed and a rate given; a stuck line named,
// exit code 1. And the check's steps and line display on the stand-in.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <optional>
#include <string>
#include <vector>

#include "platform/port/cable_format.h"
#include "portcheck/line_watch.h"
#include "tests/support/child_process.h"
#include "tests/support/patience.h"
#include "tests/support/port_stand_in.h"
#include "tests/support/qx_program.h"
#include "tests/support/scratch_dir.h"
#include "tests/support/wait_for.h"

namespace {

using test_support::Process;
using test_support::seconds;

// Whether process pid holds the handheld's end of the cable: it has opened
// the cable and plays the plug from then on.
bool holds_handheld_end(const std::string& cable, pid_t pid) {
  // Without O_CREAT a cable that is not there yet fails to open and counts as not held, so a
  // caller that polls simply asks again.
  const int fd = ::open(cable.c_str(), O_RDWR | O_CLOEXEC);
  if (fd < 0) return false;
  struct flock lock {};
  lock.l_type = F_WRLCK;
  lock.l_whence = SEEK_SET;
  lock.l_start = port::CABLE_STATUS_OFFSET;
  lock.l_len = 1;
  // F_GETLK takes no lock. It sets l_type to F_UNLCK when the byte is free, and otherwise
  // describes the lock in the way; the comparison with pid makes sure that the plug holds it and
  // not some other process.
  const bool held = ::fcntl(fd, F_GETLK, &lock) == 0 && lock.l_type != F_UNLCK && lock.l_pid == pid;
  ::close(fd);
  return held;
}

using test_support::QxEnded;

// The plug at the cable's handheld end; the check at its PC end, or
// through the stand-in when through_ppdev.
QxEnded check_with_plug(const std::vector<std::string>& plug_options, bool through_ppdev = false) {
  test_support::ScratchDir scratch;
  const std::string cable = scratch / "cable";
  std::optional<test_support::PortStandIn> stand_in;
  if (through_ppdev) stand_in.emplace(scratch / "port", cable);
  std::vector<std::string> plug_argv{QX_BIN_DIR "/corvantix-sim", "loopback", "--cable", cable};
  plug_argv.insert(plug_argv.end(), plug_options.begin(), plug_options.end());
  Process plug({plug_argv, scratch.path(), {}});
  EXPECT_TRUE(test_support::wait_for([&] { return holds_handheld_end(cable, plug.pid()); }, test_support::PATIENCE))
      << plug.errors();
  Process check({{QX_BIN_DIR "/qx-portcheck", "--loopback"},
                 scratch.path(),
                 {{"QX_PORT", stand_in ? stand_in->device() : "cable:" + cable}}});
  check.close_input();
  const QxEnded checked = test_support::await_end(check);
  plug.stop();
  EXPECT_EQ(plug.exit_code(), 0) << plug.errors();
  return checked;
}

TEST(LoopbackPlug, EveryCombinationIsFollowedAndARateGivenOnTheCableAndThroughPpdev) {
  for (const bool through_ppdev : {false, true}) {
    const QxEnded run = check_with_plug({}, through_ppdev);
    EXPECT_EQ(run.exit_code, 0) << run.output;
    for (const char* row : {"D0 0 D1 0 -> Select 0 Paper End 0: followed", "D0 1 D1 0 -> Select 1 Paper End 0: followed",
                            "D0 0 D1 1 -> Select 0 Paper End 1: followed", "D0 1 D1 1 -> Select 1 Paper End 1: followed"}) {
      EXPECT_NE(run.output.find(row), std::string::npos) << row << "\n" << run.output;
    }
    EXPECT_NE(run.output.find("Link rate:  at most "), std::string::npos) << run.output;
    EXPECT_NE(run.output.find("Result:     the port and the plug pass the loopback test"), std::string::npos) << run.output;
  }
}

// The stand-in is no device file but answers the claim: the check takes it
// as a port, holds it, shows the lines as the cable has them and lets go.
TEST(PortStandIn, IsCheckedAndItsLinesShown) {
  test_support::ScratchDir scratch;
  const std::string cable = scratch / "cable";
  test_support::PortStandIn stand_in(scratch / "port", cable);
  Process check({{QX_BIN_DIR "/qx-portcheck", "-s", "0"}, scratch.path(), {{"QX_PORT", stand_in.device()}}});
  check.close_input();
  ASSERT_TRUE(check.wait(test_support::PATIENCE)) << check.output();
  EXPECT_EQ(check.exit_code(), 0) << check.output();
  const std::string out = check.output();
  EXPECT_NE(out.find("Device:     " + stand_in.device() + " is not a device file; tried as a port all the same\n"),
            std::string::npos) << out;
  EXPECT_NE(out.find("Access:     opened and claimed by "), std::string::npos) << out;
  // Nobody at the handheld end: the idle levels, the PC's clock high and
  // the handheld's Paper End high.
  const std::string idle_row = portcheck::line_row(0, portcheck::LinkLines{false, true, false, true}, std::nullopt);
  EXPECT_NE(out.find(idle_row + "\n"), std::string::npos) << out;
  EXPECT_NE(out.find("Result:     qx can use this port\n"), std::string::npos) << out;
  EXPECT_TRUE(stand_in.wait_for_state("claimed: no")) << stand_in.state();
  EXPECT_NE(stand_in.state().find("last claim: released\n"), std::string::npos) << stand_in.state();
}

TEST(LoopbackPlug, AStuckLineIsNamedWithItsPins) {
  const QxEnded select = check_with_plug({"--stuck", "select"}, true);
  EXPECT_EQ(select.exit_code, 1) << select.output;
  EXPECT_NE(select.output.find("Select does not follow D0 (pins 2 and 13)"), std::string::npos) << select.output;
  EXPECT_EQ(select.output.find("Paper End does not follow"), std::string::npos) << select.output;
  const QxEnded paper_end = check_with_plug({"--stuck", "paper-end"});
  EXPECT_EQ(paper_end.exit_code, 1) << paper_end.output;
  EXPECT_NE(paper_end.output.find("Paper End does not follow D1 (pins 3 and 12)"), std::string::npos) << paper_end.output;
  EXPECT_EQ(paper_end.output.find("Link rate"), std::string::npos) << paper_end.output;
}

}  // namespace
