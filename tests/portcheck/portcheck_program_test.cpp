// qx-portcheck run as a program: missing and wrong devices, virtual cables,
// and the lines of a cable seen as the other end changes them.
#include <fcntl.h>
#include <pwd.h>
#include <grp.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>

#include "portcheck/line_watch.h"
#include "tests/support/child_process.h"
#include "tests/support/files.h"
#include "tests/support/patience.h"
#include "tests/support/scratch_dir.h"

namespace portcheck {
namespace {

using test_support::Process;

const std::string PROGRAM = std::string(QX_BIN_DIR) + "/qx-portcheck";
// Tests look for this with ends_with, so the verdict has to be the last line the program writes,
// newline included.
constexpr const char* UNUSABLE = "Result:     qx cannot use this port\n";
constexpr const char* USABLE = "Result:     qx can use this port\n";
// Serves as both user and group id. The expected texts call this user "nobody", so the machine's
// user database has to give the id that name.
constexpr int NOBODY = 65534;
constexpr const char* SETPRIV = "/usr/bin/setpriv";

// Standard output comes first in the text and standard error after it, whatever order they were
// written in.
struct CheckRun {
  std::string output;
  int exit_code;
};

// Runs the check to its end. program_as_nobody, when given, is a copy of
// the program that runs without root's rights.
CheckRun run_check(const std::string& qx_port, std::vector<std::string> arguments = {"-s", "0"},
                   const std::string& program_as_nobody = "") {
  std::vector<std::string> argv;
  if (!program_as_nobody.empty()) {
    // Dropping the supplementary groups matters as much as the ids: a group kept from root could
    // open a device that the test expects to be refused. setpriv replaces itself with the program,
    // so the exit code is the program's own.
    argv = {SETPRIV, "--reuid=" + std::to_string(NOBODY), "--regid=" + std::to_string(NOBODY), "--clear-groups"};
  }
  argv.push_back(program_as_nobody.empty() ? PROGRAM : program_as_nobody);
  argv.insert(argv.end(), arguments.begin(), arguments.end());
  // The variable is set even when qx_port is empty, so an empty argument tests "set but empty" and
  // not "unset".
  Process check({argv, "", {{"QX_PORT", qx_port}}});
  check.close_input();
  // An ASSERT cannot stand here, because it returns without a value and this function has one to
  // return.
  EXPECT_TRUE(check.wait(test_support::PATIENCE)) << "qx-portcheck did not end";
  return {check.output() + check.errors(), check.exit_code()};
}

std::string running_user() { return getpwuid(geteuid())->pw_name; }

// The row of a reading without its time, as watch_lines writes it.
std::string levels_row(const LinkLines& now, const LinkLines& before) { return line_row(0, now, before).substr(18); }

class PortCheckProgramTest : public testing::Test {
 protected:
  // The bytes are the PC's byte and then the handheld's status byte, and a valid cable has exactly
  // these two. A plain literal ends at its first zero byte, so a level byte of 0x00 would need a
  // view with an explicit length.
  std::string make_cable(std::string_view bytes) {
    const std::string path = scratch / "cable";
    test_support::write_file(path, bytes);
    return path;
  }
  // Overwrites one byte in place, without truncating, so a check that is running never finds the
  // cable shorter than two bytes. A failed ASSERT leaves only this helper, and the calling test
  // goes on.
  void put_byte(const std::string& path, off_t offset, std::uint8_t value) {
    const int fd = open(path.c_str(), O_WRONLY);
    ASSERT_GE(fd, 0);
    ASSERT_EQ(pwrite(fd, &value, 1, offset), 1);
    close(fd);
  }
  test_support::ScratchDir scratch;
};

TEST_F(PortCheckProgramTest, MissingDeviceIsExplainedWithARemedy) {
  const std::string device = scratch / "parport9";
  const CheckRun run = run_check(device);
  EXPECT_EQ(run.exit_code, 1);
  EXPECT_NE(run.output.find("Port:       the ppdev device " + device + " (QX_PORT=" + device + ")\n"), std::string::npos)
      << run.output;
  // Only the start of the line is compared, since the state that follows belongs to this machine.
  EXPECT_NE(run.output.find("Modules:    parport_pc "), std::string::npos) << run.output;
  EXPECT_NE(run.output.find("Device:     " + device + " not found\n"), std::string::npos) << run.output;
  // Which remedy depends on this machine's modules: either way there is one.
  const std::size_t remedy = run.output.find("Remedy:     ");
  ASSERT_NE(remedy, std::string::npos) << run.output;
  const std::string text = run.output.substr(remedy);
  EXPECT_TRUE(text.find("sudo modprobe -a") != std::string::npos || text.find("firmware setup") != std::string::npos);
  EXPECT_TRUE(run.output.ends_with(UNUSABLE)) << run.output;
  // With no device there is nothing to read, so the report must not reach the table of levels.
  EXPECT_EQ(run.output.find("Lines:"), std::string::npos);
}

TEST_F(PortCheckProgramTest, UnsetOrEmptyQxPortMeansTheFirstParallelPort) {
  // What the check finds there depends on this machine; that it looks there does not.
  const bool first_port_here = std::filesystem::exists("/dev/parport0");
  const CheckRun empty = run_check("");
  // Where the port does exist, its exit code is left open: the port may be usable or not.
  if (!first_port_here) {
    EXPECT_EQ(empty.exit_code, 1);
  }
  EXPECT_NE(empty.output.find("Port:       the ppdev device /dev/parport0 (QX_PORT is empty)\n"), std::string::npos)
      << empty.output;
  // Compares two truths: the "not found" line must appear exactly when the device is absent.
  EXPECT_EQ(empty.output.find("Device:     /dev/parport0 not found\n") != std::string::npos, !first_port_here)
      << empty.output;

  const char* saved = std::getenv("QX_PORT");
  // Copied, because the pointer from getenv need not stay valid once the variable is removed.
  const std::string kept = saved != nullptr ? saved : "";
  // run_check always sets QX_PORT, so the unset case removes it from the test's own environment,
  // which the child inherits.
  unsetenv("QX_PORT");
  Process unset({{PROGRAM, "-s", "0"}, "", {}});
  const bool ended = unset.wait(test_support::PATIENCE);
  // Restored before the ASSERT below, so that a check that hangs does not leave later tests
  // without the variable.
  if (saved != nullptr) setenv("QX_PORT", kept.c_str(), 1);
  ASSERT_TRUE(ended) << "qx-portcheck did not end";
  EXPECT_EQ(unset.exit_code(), empty.exit_code);
  EXPECT_NE(unset.output().find("Port:       the ppdev device /dev/parport0 (QX_PORT is not set)\n"),
            std::string::npos)
      << unset.output();
}

TEST_F(PortCheckProgramTest, WhatIsNoPortIsRefused) {
  const std::string plain_file = scratch / "notes.txt";
  test_support::write_file(plain_file, "hello");
  const struct {
    std::string qx_port;
    std::string finding;
  } cases[] = {
      {"parport0", "Fault:      QX: QX_PORT=parport0 is no port; give a ppdev device path"},
      {"cable:", "Fault:      QX: QX_PORT=cable: names no cable file"},
      {plain_file, "Device:     " + plain_file + " is not a device file; tried as a port all the same\n"
                   "Access:     opened, but it is not a ppdev device: it does not answer the claim\n"},
      {"/dev/null", "Access:     opened, but it is not a ppdev device: it does not answer the claim\n"},
      {"cable:" + plain_file,
       "Cable file: " + plain_file + " is not a cable file (it holds 5 bytes; a cable file holds exactly 2 bytes)\n"},
      {"cable-peer:" + scratch.path(), "Cable file: " + scratch.path() + " is not a cable file (not a regular file"},
      {"cable:" + (scratch / "no-folder/cable"),
       "Cable file: " + (scratch / "no-folder/cable") + " cannot be made: the folder " + (scratch / "no-folder") +
           " does not exist\n"},
  };
  // Each finding is looked for as a fragment, but the verdict must close the output. The plain
  // file appears twice: named as a device it fails at the claim, named as a cable it fails on its
  // size, 5 bytes instead of 2.
  for (const auto& each : cases) {
    const CheckRun run = run_check(each.qx_port);
    EXPECT_EQ(run.exit_code, 1) << each.qx_port;
    EXPECT_NE(run.output.find(each.finding), std::string::npos) << each.qx_port << "\n" << run.output;
    EXPECT_TRUE(run.output.ends_with(UNUSABLE)) << run.output;
  }
}

TEST_F(PortCheckProgramTest, ACableFileIsReportedWithItsLevels) {
  // 0x01 sets D0 and leaves D1 low; 0x30 is 0x10 for Select plus 0x20 for Paper End, both high.
  // That gives the row high, low, high, high.
  const std::string cable = make_cable("\x01\x30");
  const CheckRun run = run_check("cable:" + cable);
  EXPECT_EQ(run.exit_code, 0);
  // The whole output is compared, so an added line or anything on standard error fails here.
  EXPECT_EQ(run.output, "Port:       the PC end of the virtual cable " + cable + " (QX_PORT=cable:" + cable + ")\n" +
                            "Cable file: " + cable + ": a cable file, readable and writable by " + running_user() + "\n" +
                            "Lines:      read once\n"
                            "              time  PC data  PC clock  handheld data  handheld clock\n"
                            "                       (D0)      (D1)       (Select)     (Paper End)\n"
                            "              0.0s     high       low           high            high\n" +
                            USABLE);
}

TEST_F(PortCheckProgramTest, AMissingCableFileIsUsableAndNotMadeByTheCheck) {
  const std::string cable = scratch / "later.cable";
  const CheckRun run = run_check("cable-peer:" + cable);
  EXPECT_EQ(run.exit_code, 0);
  EXPECT_NE(run.output.find("Cable file: " + cable + " does not exist yet; the end that starts first makes it\n"),
            std::string::npos)
      << run.output;
  EXPECT_NE(run.output.find("0.0s   no lines to read yet\n"), std::string::npos) << run.output;
  // Looking must leave no trace: a file made here would contradict the report that the end
  // starting first makes it.
  EXPECT_FALSE(std::filesystem::exists(cable));
}

// The check shows the lines that the other end of the cable drives: at the
// PC end the handheld's status byte, at the handheld end the PC's byte. It
// writes neither byte itself.
TEST_F(PortCheckProgramTest, LevelsFollowTheOtherEndOfTheCable) {
  // The order is PC data, PC clock, handheld data, handheld clock. These are the levels of the
  // bytes 0x02 and 0x20 that each round starts from.
  const LinkLines idle{false, true, false, true};
  const struct {
    const char* form;
    off_t offset;
    std::uint8_t value;
    LinkLines changed;
  } ends[] = {
      {"cable:", 1, 0x10, {false, true, true, false}},      // the handheld sends a 1 and drops its clock
      {"cable-peer:", 0, 0x01, {true, false, false, true}},  // the PC sends a 1 and drops its clock
  };
  for (const auto& end : ends) {
    const std::string cable = make_cable("\x02\x20");
    // The long run keeps the check reading until stop ends it below.
    Process check({{PROGRAM, "--seconds", "600"}, "", {{"QX_PORT", end.form + cable}}});
    check.close_input();
    const std::string first = levels_row(idle, idle) + "\n";
    // The idle row has to be out before the byte changes; otherwise the first reading could
    // already hold the new levels and no change would be shown.
    ASSERT_TRUE(check.wait_for_output(first, test_support::PATIENCE)) << check.output();
    // Points just past the idle row, so the next wait cannot be met by earlier output.
    const std::size_t seen = check.output().find(first) + first.size();
    put_byte(cable, end.offset, end.value);
    // Passing the idle levels as the earlier reading produces the row with a star at each changed
    // level.
    EXPECT_TRUE(check.wait_for_output(levels_row(end.changed, idle) + "\n", test_support::PATIENCE, seen))
        << end.form << "\n" << check.output();
    // Rows after the change show the new levels without marks.
    const std::size_t marked = check.output().find('*', seen);
    EXPECT_TRUE(check.wait_for_output(levels_row(end.changed, end.changed) + "\n", test_support::PATIENCE, marked))
        << check.output();
    check.stop();
    // One byte is the test's change and the other still has its starting value, for example 0x02
    // 0x10 after the handheld's byte was changed. The explicit length takes both bytes.
    EXPECT_EQ(test_support::read_file(cable), std::string(end.offset == 1 ? "\x02\x10" : "\x01\x20", 2));
  }
}

// Run without root's rights, the check names what the user lacks.
TEST_F(PortCheckProgramTest, PermissionFaultsNameTheRemedy) {
  // Only root can run the check as another user and make a device node.
  if (geteuid() != 0) GTEST_SKIP() << "runs the check as nobody, which needs root";
  ASSERT_EQ(access(SETPRIV, X_OK), 0) << SETPRIV << " runs the check as nobody (package util-linux)";
  // The other user must be able to pass through the scratch folder to reach the program, the cable
  // and the device.
  chmod(scratch.path().c_str(), 0755);
  // The build folder need not be open to other users: the copy is.
  const std::string program = scratch / "qx-portcheck";
  std::filesystem::copy_file(PROGRAM, program);
  chmod(program.c_str(), 0755);
  const std::string cable = make_cable("\x02\x20");
  // Others may read but not write. The check needs both, so read permission alone must still be
  // reported as a fault.
  chmod(cable.c_str(), 0644);
  const CheckRun cable_run = run_check("cable:" + cable, {"-s", "0"}, program);
  // These are the codes setpriv gives when it cannot start the program. Ruling them out first
  // keeps a setup problem from looking like a wrong verdict.
  ASSERT_NE(cable_run.exit_code, 126) << "nobody cannot reach " << program;
  ASSERT_NE(cable_run.exit_code, 127) << "nobody cannot reach " << program;
  EXPECT_EQ(cable_run.exit_code, 1);
  EXPECT_NE(cable_run.output.find("Cable file: " + cable + ": nobody may not read and write it\n"), std::string::npos)
      << cable_run.output;
  // A permission of the owner's own would change nothing for this user.
  EXPECT_NE(cable_run.output.find("Remedy:     it belongs to root, who alone may change that: name a file of your own\n"),
            std::string::npos)
      << cable_run.output;
  EXPECT_EQ(cable_run.output.find("chmod"), std::string::npos) << cable_run.output;

  const struct group* lp = getgrnam("lp");
  ASSERT_NE(lp, nullptr) << "no group lp, which owns the printer ports";
  const std::string device = scratch / "parport7";
  // No driver has to stand behind the node: the kernel refuses the open on its permissions before
  // it turns to one.
  ASSERT_EQ(mknod(device.c_str(), S_IFCHR | 0660, makedev(99, 7)), 0) << "cannot make a device node in /tmp";
  ASSERT_EQ(chown(device.c_str(), 0, lp->gr_gid), 0);
  // mknod's mode is cut by the umask, for example from 0660 to 0640 under 022, so it is set again
  // to give the expected crw-rw----.
  ASSERT_EQ(chmod(device.c_str(), 0660), 0);
  const CheckRun device_run = run_check(device, {"-s", "0"}, program);
  EXPECT_EQ(device_run.exit_code, 1);
  EXPECT_NE(device_run.output.find("Device:     " + device + ": character device 99:7, owner root, group lp, mode crw-rw----\n"),
            std::string::npos)
      << device_run.output;
  EXPECT_NE(device_run.output.find("Access:     nobody cannot open it: Permission denied\n"), std::string::npos)
      << device_run.output;
  // The group in the remedy is the device's own, and the advice fits because run_check started the
  // program with no supplementary groups.
  EXPECT_NE(device_run.output.find("Remedy:     make nobody a member of group lp: sudo usermod -aG lp nobody\n"
                                   "            then log out and in again\n"),
            std::string::npos)
      << device_run.output;
}

TEST_F(PortCheckProgramTest, WrongCommandLinesGiveTheUsage) {
  // The first entry spells out its type so that the loop can deduce the list's element type; the
  // bare braces after it convert to the same.
  for (const std::vector<std::string>& arguments :
       {std::vector<std::string>{"-s", "x"}, {"--seconds", "-1"}, {"--seconds", "3601"}, {"/dev/parport0"}, {"-q"}}) {
    // The cable is valid and idle, so only the arguments can cause the failure. Exit code 2 keeps
    // a wrong command line apart from an unusable port, which gives 1.
    const CheckRun run = run_check("cable:" + make_cable("\x02\x20"), arguments);
    EXPECT_EQ(run.exit_code, 2) << arguments[0];
    EXPECT_NE(run.output.find("Usage: qx-portcheck [-s SECONDS | --loopback]"), std::string::npos) << run.output;
  }
  const CheckRun help = run_check("", {"--help"});
  EXPECT_EQ(help.exit_code, 0);
  // Help must begin with the usage, whereas after a wrong command line the usage only has to occur
  // somewhere.
  EXPECT_TRUE(help.output.starts_with("Usage: qx-portcheck [-s SECONDS | --loopback]\n")) << help.output;
}

}  // namespace
}  // namespace portcheck
