#include "platform/port/port_selection.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <stdlib.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "platform/port/port.h"
#include "platform/port/port_error.h"

namespace {

struct Ending {
  int exit_code = -1;
  std::string stderr_text;
};

std::string read_all(int fd) {
  std::string text;
  char chunk[512];
  for (ssize_t n; (n = read(fd, chunk, sizeof chunk)) > 0;) text.append(chunk, static_cast<std::size_t>(n));
  return text;
}

Ending wait_for(pid_t child, int error_pipe) {
  Ending ending;
  ending.stderr_text = read_all(error_pipe);
  close(error_pipe);
  int status = 0;
  EXPECT_EQ(waitpid(child, &status, 0), child);
  ending.exit_code = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
  return ending;
}

// A child process with QX_PORT set (or unset) asks for the port, as the first
// link operation does; it ends with 0 when it got one.
Ending ask_for_port(const std::optional<std::string>& qx_port) {
  int error_pipe[2];
  EXPECT_EQ(pipe(error_pipe), 0);
  const pid_t child = fork();
  if (child == 0) {
    close(error_pipe[0]);
    dup2(error_pipe[1], STDERR_FILENO);
    if (qx_port) {
      setenv("QX_PORT", qx_port->c_str(), 1);
    } else {
      unsetenv("QX_PORT");
    }
    port::set_port(nullptr);
    port::current_port();
    _exit(0);
  }
  close(error_pipe[1]);
  return wait_for(child, error_pipe[0]);
}

// QX itself, run with a listing that needs the link.
Ending run_qx_listing(const std::string& qx_port, const std::string& folder) {
  int error_pipe[2];
  EXPECT_EQ(pipe(error_pipe), 0);
  const pid_t child = fork();
  if (child == 0) {
    close(error_pipe[0]);
    dup2(error_pipe[1], STDERR_FILENO);
    const int nothing = open("/dev/null", O_RDWR);
    dup2(nothing, STDIN_FILENO);
    dup2(nothing, STDOUT_FILENO);
    if (chdir(folder.c_str()) != 0) _exit(126);
    setenv("QX_PORT", qx_port.c_str(), 1);
    const std::string program = std::string(QX_BIN_DIR) + "/QX.COM";
    execl(program.c_str(), "qx", "/l", "x", static_cast<char*>(nullptr));
    _exit(127);
  }
  close(error_pipe[1]);
  return wait_for(child, error_pipe[0]);
}

bool contains(const std::string& text, const std::string& part) { return text.find(part) != std::string::npos; }

bool is_one_line(const std::string& text) { return !text.empty() && text.find('\n') == text.size() - 1; }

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
  void SetUp() override {
    char folder[] = "/tmp/qx-select-XXXXXX";
    ASSERT_NE(mkdtemp(folder), nullptr);
    folder_ = folder;
  }
  void TearDown() override { std::filesystem::remove_all(folder_); }
  std::string folder_;
};

TEST_F(PortSelectionTest, AMissingDeviceEndsTheProgramWithTheRemedyAndCode2) {
  expect_missing_device_line(ask_for_port("/dev/parport9"), "/dev/parport9");
}

TEST_F(PortSelectionTest, NoSettingMeansTheFirstPort) {
  if (std::filesystem::exists("/dev/parport0")) GTEST_SKIP() << "this machine has a first printer port";
  expect_missing_device_line(ask_for_port(std::nullopt), "/dev/parport0");
  expect_missing_device_line(ask_for_port(""), "/dev/parport0");
}

TEST_F(PortSelectionTest, AFileThatIsNoPpdevDeviceCannotBeClaimed) {
  const Ending ending = ask_for_port("/dev/null");
  EXPECT_EQ(ending.exit_code, 2);
  EXPECT_TRUE(is_one_line(ending.stderr_text)) << ending.stderr_text;
  EXPECT_TRUE(contains(ending.stderr_text, "printer port /dev/null: cannot claim it")) << ending.stderr_text;
}

TEST_F(PortSelectionTest, AValueOfNoKnownFormEndsTheProgramWithCode2) {
  for (const std::string value : {"cabel:/tmp/x", "parport0", "cable:", "cable-peer:", "tcp:localhost"}) {
    const Ending ending = ask_for_port(value);
    EXPECT_EQ(ending.exit_code, 2) << value;
    EXPECT_TRUE(is_one_line(ending.stderr_text)) << ending.stderr_text;
    EXPECT_TRUE(contains(ending.stderr_text, "QX_PORT=" + value)) << ending.stderr_text;
    EXPECT_TRUE(contains(ending.stderr_text, ":PATH")) << ending.stderr_text;
  }
}

TEST_F(PortSelectionTest, ACableFileOfTheWrongSizeEndsTheProgramWithCode2) {
  const std::string cable = folder_ + "/cable";
  {
    const int fd = open(cable.c_str(), O_WRONLY | O_CREAT, 0644);
    ASSERT_EQ(write(fd, "abc", 3), 3);
    close(fd);
  }
  for (const std::string& value : {"cable:" + cable, "cable-peer:" + cable}) {
    const Ending ending = ask_for_port(value);
    EXPECT_EQ(ending.exit_code, 2) << value;
    EXPECT_TRUE(is_one_line(ending.stderr_text)) << ending.stderr_text;
    EXPECT_TRUE(contains(ending.stderr_text, "virtual cable " + cable + ": not a cable file")) << ending.stderr_text;
  }
}

TEST_F(PortSelectionTest, BothEndsOfACableCanBeSelected) {
  const std::string cable = folder_ + "/cable";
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
  const std::string first = folder_ + "/first";
  const std::string second = folder_ + "/second";
  setenv("QX_PORT", ("cable:" + first).c_str(), 1);
  port::set_port(nullptr);
  port::current_port().write_data(0x01);
  setenv("QX_PORT", ("cable:" + second).c_str(), 1);
  port::set_port(nullptr);
  port::current_port().write_data(0x03);
  port::set_port(nullptr);
  unsetenv("QX_PORT");
  auto first_byte = [](const std::string& path) {
    char byte = 0;
    const int fd = open(path.c_str(), O_RDONLY);
    EXPECT_EQ(read(fd, &byte, 1), 1);
    close(fd);
    return byte;
  };
  EXPECT_EQ(first_byte(first), 0x01);
  EXPECT_EQ(first_byte(second), 0x03);
}

TEST_F(PortSelectionTest, QxEndsALinkOperationOnAMissingDeviceWithCode2) {
  expect_missing_device_line(run_qx_listing("/dev/parport9", folder_), "/dev/parport9");
}

}  // namespace
