// Both programs on a pseudo-terminal whose settings are not the defaults:
// however QX and QXMENU end (normally, with Esc, with Ctrl-C, with SIGTERM,
// with an error exit code), the terminal has exactly the settings it had
// before they started. A QXMENU that is ended while it runs QX in its output
// window leaves no QX behind.
#include <gtest/gtest.h>
#include <signal.h>
#include <termios.h>
#include <unistd.h>

#include <filesystem>
#include <functional>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "tests/support/child_process.h"
#include "tests/support/patience.h"
#include "tests/support/wait_for.h"
#include "tests/support/files.h"
#include "tests/support/pty_process.h"
#include "tests/support/scratch_dir.h"

namespace {

const std::string BIN = QX_BIN_DIR;

const std::string DOWN = "\x1bOB";  // cursor down as xterm sends it in keypad mode
const std::string ESC = "\x1b";

// Cooked settings that differ from a new terminal's in several places, so
// that a program that sets "sane" settings on its way out is caught too.
termios unusual_settings() {
  termios settings = test_support::new_terminal_settings();
  settings.c_cc[VERASE] = 0x08;
  settings.c_cc[VKILL] = 0x0B;
  settings.c_cc[VEOF] = 0x1A;
  settings.c_lflag &= ~static_cast<tcflag_t>(ECHOCTL | ECHOKE);
  settings.c_iflag |= IXANY;
  settings.c_iflag &= ~static_cast<tcflag_t>(IXON);
  settings.c_oflag &= ~static_cast<tcflag_t>(ONLCR);
  return settings;
}

std::string differences(const termios& before, const termios& after) {
  std::ostringstream out;
  if (before.c_iflag != after.c_iflag) out << " c_iflag " << before.c_iflag << " -> " << after.c_iflag;
  if (before.c_oflag != after.c_oflag) out << " c_oflag " << before.c_oflag << " -> " << after.c_oflag;
  if (before.c_cflag != after.c_cflag) out << " c_cflag " << before.c_cflag << " -> " << after.c_cflag;
  if (before.c_lflag != after.c_lflag) out << " c_lflag " << before.c_lflag << " -> " << after.c_lflag;
  for (int i = 0; i < NCCS; ++i) {
    if (before.c_cc[i] != after.c_cc[i]) out << " c_cc[" << i << "] " << +before.c_cc[i] << " -> " << +after.c_cc[i];
  }
  if (cfgetispeed(&before) != cfgetispeed(&after) || cfgetospeed(&before) != cfgetospeed(&after)) out << " speed";
  return out.str();
}

// A program on a pseudo-terminal of 80 x 25 with the unusual settings; the
// settings it finds there are those it must leave.
class TerminalRun : public test_support::PtyProcess {
 public:
  TerminalRun(const std::vector<std::string>& argv, const std::string& dir,
              const std::vector<std::pair<std::string, std::string>>& environment)
      : PtyProcess([&] {
          test_support::PtyOptions options;
          options.argv = argv;
          options.directory = dir;
          options.environment = environment;
          options.settings = unusual_settings();
          return options;
        }()) {}

  // Whether the screen came to show text after what was seen before.
  bool wait_for_next(const std::string& text) {
    if (!wait_for(text, 1, seen_)) {
      ADD_FAILURE() << "the screen never showed \"" << text << "\"";
      return false;
    }
    seen_ = output().find(text, seen_) + text.size();
    return true;
  }

  // What changed in the terminal's settings since before the program ran.
  std::string changed_settings() const { return differences(initial_settings(), settings()); }

 private:
  std::size_t seen_ = 0;
};

struct Way {
  const char* name;
  std::vector<std::string> arguments;
  std::function<void(TerminalRun&)> end;
  int exit_code;
};

class TerminalState : public ::testing::Test {
 protected:
  void SetUp() override {
    // QX speaks German as delivered: a copy switched to English, and qxmenu
    // beside it, where it looks for QX.
    scratch_.dir("bin");
    scratch_.dir("pc");
    scratch_.dir("hand");
    pc_ = scratch_ / "pc";
    hand_ = scratch_ / "hand";
    cable_ = scratch_ / "cable";
    qx_ = test_support::english_qx(BIN, scratch_ / "bin");
    qxmenu_ = scratch_ / "bin/qxmenu";
    test_support::write_file(qxmenu_, test_support::read_file(BIN + "/qxmenu"), 0755);
    test_support::write_file(pc_ + "/A.TXT", "a");
  }

  std::vector<std::pair<std::string, std::string>> environment() const {
    return {{"LANG", "C.UTF-8"}, {"QX_PORT", "cable:" + cable_}};
  }

  void check_ways(const std::string& program, const std::vector<Way>& ways) {
    for (const Way& way : ways) {
      SCOPED_TRACE(way.name);
      std::vector<std::string> argv{program};
      argv.insert(argv.end(), way.arguments.begin(), way.arguments.end());
      TerminalRun run(argv, pc_, environment());
      way.end(run);
      EXPECT_EQ(run.wait_exit(), way.exit_code);
      EXPECT_EQ(run.changed_settings(), "");
    }
  }

  // A simulated Corvantix serving the handheld folder, ended at the end.
  std::unique_ptr<test_support::Process> simulator() const {
    return std::make_unique<test_support::Process>(
        test_support::ProcessOptions{{BIN + "/corvantix-sim", "serve", hand_, "--cable", cable_}, hand_, {}});
  }

  // The processes that run QX on this test's cable.
  std::vector<pid_t> qx_on_cable() const {
    std::vector<pid_t> found;
    const std::string setting = "QX_PORT=cable:" + cable_;
    for (const auto& entry : std::filesystem::directory_iterator("/proc")) {
      const std::string name = entry.path().filename();
      if (name.find_first_not_of("0123456789") != std::string::npos) continue;
      const std::string environ = test_support::read_file(entry.path() / "environ");
      const std::string comm = test_support::read_file(entry.path() / "comm");
      if (comm == "QX.COM\n" && environ.find(setting + '\0') != std::string::npos) found.push_back(std::stoi(name));
    }
    return found;
  }

  test_support::ScratchDir scratch_;
  std::string pc_, hand_, cable_, qx_, qxmenu_;
};

// QX: its menu, a transfer waiting for a handheld that is not there, the
// overwrite question and a command line it refuses.
TEST_F(TerminalState, QxLeavesTheTerminalAsItFoundIt) {
  const auto waits = [](TerminalRun& run) { ASSERT_TRUE(run.wait_for_next("Waiting for connection ...")); };
  check_ways(qx_, {
      {"menu, Quit", {}, [](TerminalRun& run) { ASSERT_TRUE(run.wait_for_next("uit")); run.type("q"); }, 0},
      {"menu, Esc", {}, [](TerminalRun& run) { ASSERT_TRUE(run.wait_for_next("uit")); run.type(ESC); }, 0},
      {"Esc while waiting for the handheld", {"/t", "A.TXT"}, [&](TerminalRun& run) { waits(run); run.type(ESC); }, 2},
      {"Ctrl-C while waiting for the handheld", {"/t", "A.TXT"},
       [&](TerminalRun& run) { waits(run); run.type("\x03"); }, 128 + SIGINT},
      {"SIGTERM while waiting for the handheld", {"/t", "A.TXT"},
       [&](TerminalRun& run) { waits(run); run.signal(SIGTERM); }, 128 + SIGTERM},
      {"a switch it does not know", {"/x"}, [](TerminalRun&) {}, 255},
  });
  // Esc at the overwrite question ends QX with exit code 255.
  test_support::write_file(hand_ + "/A.TXT", "b");
  const auto handheld = simulator();
  check_ways(qx_, {{"Esc at the overwrite question", {"/r", "A.TXT"},
                    [](TerminalRun& run) { ASSERT_TRUE(run.wait_for_next("overwrite (Y/N)? ")); run.type(ESC); }, 255}});
}

// QXMENU: its main menu left every way, and ended while QX runs in its
// output window.
TEST_F(TerminalState, QxmenuLeavesTheTerminalAsItFoundIt) {
  const auto menu = [](TerminalRun& run) { ASSERT_TRUE(run.wait_for_next("QXMenu v1.1")); };
  check_ways(qxmenu_, {
      {"Quit", {}, [&](TerminalRun& run) { menu(run); run.type(DOWN + DOWN + DOWN + "\r"); }, 0},
      {"Esc", {}, [&](TerminalRun& run) { menu(run); run.type(ESC); }, 0},
      {"SIGINT", {}, [&](TerminalRun& run) { menu(run); run.signal(SIGINT); }, 128 + SIGINT},
      {"SIGTERM", {}, [&](TerminalRun& run) { menu(run); run.signal(SIGTERM); }, 128 + SIGTERM},
  });
  // The listing file cannot be written (a folder has its name): QXMENU ends
  // with the error's code.
  std::filesystem::create_directory(pc_ + "/QXMENU.DQR");
  check_ways(qxmenu_, {{"the listing file's error", {}, [&](TerminalRun& run) {
                          menu(run);
                          run.type(DOWN + "\r");
                        }, 5}});
  std::filesystem::remove(pc_ + "/QXMENU.DQR");

  // SIGTERM while QX waits for a handheld inside the output window: the
  // terminal comes back, and the QX that ran there ends as well.
  check_ways(qxmenu_, {{"SIGTERM while QX runs", {}, [&](TerminalRun& run) {
                          menu(run);
                          run.type("\r");  // Transmit: the picker lists the folder
                          ASSERT_TRUE(run.wait_for_next("a.txt"));
                          run.type("\r");  // A.TXT picked; the picker opens again
                          ASSERT_TRUE(run.wait_for_next("a.txt"));
                          run.type(ESC);
                          ASSERT_TRUE(run.wait_for_next("Transmit Files to Corvantix"));
                          run.type("\r");
                          ASSERT_TRUE(run.wait_for_next("Waiting for connection"));
                          ASSERT_FALSE(qx_on_cable().empty());
                          run.signal(SIGTERM);
                        }, 128 + SIGTERM}});
  // Each look reads every process's environment: looks 20 ms apart.
  EXPECT_TRUE(test_support::wait_for([&] { return qx_on_cable().empty(); }, test_support::PATIENCE,
                                     std::chrono::milliseconds(20)))
      << "a QX kept running after QXMENU ended";
}

}  // namespace
