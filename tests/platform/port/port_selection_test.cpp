/*
 * Checks how the value of QX_PORT becomes a port, and what the user is told when it cannot. A
 * failed selection ends the process, so those cases run in a child and are judged by an Ending,
 * its exit code with its standard error; some go through the library in a forked child, others
 * through the QX program itself. Parsing alone is tested directly in this process. Wherever the
 * variable changes, set_port(nullptr) must come before current_port, or a port chosen earlier
 * could still be in use.
 */
#include "platform/port/port_selection.h"

#include <gtest/gtest.h>
#include <stdlib.h>

#include <chrono>
#include <filesystem>
#include <optional>
#include <ostream>
#include <string>

#include "platform/port/current_port.h"
#include "platform/port/port.h"
#include "platform/port/port_error.h"
#include "tests/support/child_process.h"
#include "tests/support/files.h"
#include "tests/support/forked_part.h"
#include "tests/support/patience.h"
#include "tests/support/scratch_dir.h"

namespace {


// The defaulted comparison covers both fields, so two runs can be compared as a whole, message
// included.
struct Ending {
  int exit_code = -1;
  std::string stderr_text;
  bool operator==(const Ending&) const = default;
};

// GoogleTest prints an Ending with this when a comparison fails; otherwise it would show only raw
// bytes.
std::ostream& operator<<(std::ostream& out, const Ending& ending) {
  return out << "exit code " << ending.exit_code << ", standard error \"" << ending.stderr_text << '"';
}

// A child process with QX_PORT set (or unset) asks for the port, as the first
// link operation does; it ends with 0 when it got one.
Ending ask_for_port(const std::optional<std::string>& qx_port) {
  // The variable is changed inside the child, so this process's environment stays as it was.
  test_support::ForkedPart child([&] {
    if (qx_port) {
      setenv("QX_PORT", qx_port->c_str(), 1);
    } else {
      unsetenv("QX_PORT");
    }
    // Drops a replacement port the child may have inherited from this process, so that the
    // variable decides.
    port::set_port(nullptr);
    port::current_port();
    return 0;
  });
  EXPECT_TRUE(child.wait(test_support::PATIENCE));
  return {child.exit_code(), child.errors()};
}

// QX itself, run with a listing that needs the link.
Ending run_qx_listing(const std::string& qx_port, const std::string& folder) {
  test_support::Process qx({{std::string(QX_BIN_DIR) + "/QX.COM", "/l", "x"}, folder, {{"QX_PORT", qx_port}}});
  // Gives the program end of file on standard input, so it cannot sit waiting for typing.
  qx.close_input();
  EXPECT_TRUE(qx.wait(test_support::PATIENCE));
  return {qx.exit_code(), qx.errors()};
}

bool contains(const std::string& text, const std::string& part) { return text.find(part) != std::string::npos; }

// True when the first line end is also the last character. The test for empty text is needed: for
// it, size() - 1 wraps round to npos, which is also what find returns, so the comparison alone
// would hold.
bool is_one_line(const std::string& text) { return !text.empty() && text.find('\n') == text.size() - 1; }

// The one line must give the device, the system's reason and the remedies: the two kernel modules
// and the group that may use the device.
void expect_missing_device_line(const Ending& ending, const std::string& device) {
  EXPECT_EQ(ending.exit_code, 2);
  EXPECT_TRUE(is_one_line(ending.stderr_text)) << ending.stderr_text;
  const std::string& line = ending.stderr_text;
  EXPECT_TRUE(contains(line, "printer port " + device + ": cannot open it: No such file or directory")) << line;
  EXPECT_TRUE(contains(line, "parport_pc")) << line;
  EXPECT_TRUE(contains(line, "ppdev")) << line;
  EXPECT_TRUE(contains(line, "group lp")) << line;
}

class PortSelectionTest : public ::testing::Test {
 protected:
  test_support::ScratchDir folder_;
};

TEST_F(PortSelectionTest, AMissingDeviceEndsTheProgramWithTheRemedyAndCode2) {
  // Relies on the machine having no printer port with this number.
  expect_missing_device_line(ask_for_port("/dev/parport9"), "/dev/parport9");
}

// Whether this machine has a first printer port or not, no setting ends as
// naming it does.
TEST_F(PortSelectionTest, NoSettingMeansTheFirstPort) {
  const Ending first_port = ask_for_port("/dev/parport0");
  EXPECT_EQ(ask_for_port(std::nullopt), first_port);
  // An empty value must count the same as no value, not as a value of unknown form.
  EXPECT_EQ(ask_for_port(""), first_port);
}

TEST_F(PortSelectionTest, AFileThatIsNoPpdevDeviceCannotBeClaimed) {
  // /dev/null can be opened but does not answer the printer port requests, so the failure comes
  // one step later, at the claim.
  const Ending ending = ask_for_port("/dev/null");
  EXPECT_EQ(ending.exit_code, 2);
  EXPECT_TRUE(is_one_line(ending.stderr_text)) << ending.stderr_text;
  EXPECT_TRUE(contains(ending.stderr_text, "printer port /dev/null: cannot claim it")) << ending.stderr_text;
}

TEST_F(PortSelectionTest, AValueOfNoKnownFormEndsTheProgramWithCode2) {
  // A misspelt prefix, a device name without a slash, both cable forms with no path, and an
  // unknown prefix. A bare parport0 is refused, while ./parport is accepted as a device path in
  // the parsing test below.
  for (const std::string value : {"cabel:/tmp/x", "parport0", "cable:", "cable-peer:", "tcp:localhost"}) {
    const Ending ending = ask_for_port(value);
    EXPECT_EQ(ending.exit_code, 2) << value;
    EXPECT_TRUE(is_one_line(ending.stderr_text)) << ending.stderr_text;
    EXPECT_TRUE(contains(ending.stderr_text, "QX_PORT=" + value)) << ending.stderr_text;
    EXPECT_TRUE(contains(ending.stderr_text, ":PATH")) << ending.stderr_text;
  }
}

TEST_F(PortSelectionTest, ACableFileOfTheWrongSizeEndsTheProgramWithCode2) {
  const std::string cable = folder_ / "cable";
  test_support::write_file(cable, "abc");
  // The ends are selected by different prefixes, but the message names only the path, without the
  // prefix.
  for (const std::string& value : {"cable:" + cable, "cable-peer:" + cable}) {
    const Ending ending = ask_for_port(value);
    EXPECT_EQ(ending.exit_code, 2) << value;
    EXPECT_TRUE(is_one_line(ending.stderr_text)) << ending.stderr_text;
    EXPECT_TRUE(contains(ending.stderr_text, "virtual cable " + cable + ": not a cable file")) << ending.stderr_text;
  }
}

TEST_F(PortSelectionTest, QxRefusesTwoBytesThatAreNoLineLevelsAndLeavesThemAsTheyWere) {
  const std::string file = folder_ / "f";
  test_support::write_file(file, "ab");
  // The same refusal as in the library, but through the whole program: reporting it must not write
  // to the file.
  const Ending ending = run_qx_listing("cable:" + file, folder_.path());
  EXPECT_EQ(ending.exit_code, 2);
  EXPECT_TRUE(is_one_line(ending.stderr_text)) << ending.stderr_text;
  EXPECT_TRUE(contains(ending.stderr_text, "virtual cable " + file + ": not a cable file")) << ending.stderr_text;
  EXPECT_EQ(test_support::read_file(file), "ab");
}

TEST_F(PortSelectionTest, BothEndsOfACableCanBeSelected) {
  const std::string cable = folder_ / "cable";
  // The first child creates the file and ends, so the second finds an existing one. The two ends
  // are selected one after the other, not at the same time.
  EXPECT_EQ(ask_for_port("cable:" + cable).exit_code, 0);
  EXPECT_EQ(std::filesystem::file_size(cable), 2u);
  EXPECT_EQ(ask_for_port("cable-peer:" + cable).exit_code, 0);
}

TEST_F(PortSelectionTest, TheFormsAreToldApart) {
  struct Row {
    std::string value;
    port::PortKind kind;
    std::string path;
  };
  // Only the prefix is taken off: a relative path stays relative, and a later colon belongs to the
  // path, so cable-peer:/tmp/c:2 names /tmp/c:2. An empty value gives the first printer port.
  for (const Row& row :
       {Row{"", port::PortKind::PPDEV, "/dev/parport0"}, Row{"/dev/parport1", port::PortKind::PPDEV, "/dev/parport1"},
        Row{"./parport", port::PortKind::PPDEV, "./parport"}, Row{"cable:/tmp/c", port::PortKind::CABLE_PC, "/tmp/c"},
        Row{"cable:rel/c", port::PortKind::CABLE_PC, "rel/c"},
        Row{"cable-peer:/tmp/c:2", port::PortKind::CABLE_HANDHELD, "/tmp/c:2"}}) {
    const port::PortSelection selection = port::parse_port_selection(row.value);
    EXPECT_EQ(selection.kind, row.kind) << row.value;
    EXPECT_EQ(selection.path, row.path) << row.value;
  }
}

TEST_F(PortSelectionTest, SettingNoReplacementOpensWhatQxPortSaysAnew) {
  const std::string first = folder_ / "first";
  const std::string second = folder_ / "second";
  setenv("QX_PORT", ("cable:" + first).c_str(), 1);
  // Without this call the port might be one chosen by an earlier test in the same process.
  port::set_port(nullptr);
  port::current_port().write_data(0x01);
  setenv("QX_PORT", ("cable:" + second).c_str(), 1);
  // Changing the variable alone is not relied on; this call makes the next current_port read it
  // again. The 0x03 must then land in the second file while the first keeps its 0x01.
  port::set_port(nullptr);
  port::current_port().write_data(0x03);
  // Leaves no port on the scratch file selected for later tests in this process; the variable is
  // cleared for the same reason.
  port::set_port(nullptr);
  unsetenv("QX_PORT");
  // Only byte 0 is compared, because it is the PC end's own; byte 1 belongs to the other end.
  EXPECT_EQ(test_support::read_file(first).substr(0, 1), "\x01");
  EXPECT_EQ(test_support::read_file(second).substr(0, 1), "\x03");
}

TEST_F(PortSelectionTest, QxEndsALinkOperationOnAMissingDeviceWithCode2) {
  // The program must pass on the same line and exit code that the library gives in a forked child.
  expect_missing_device_line(run_qx_listing("/dev/parport9", folder_.path()), "/dev/parport9");
}

}  // namespace
