// Both programs on a pseudo-terminal whose settings are not the defaults:
// however QX and QXMENU end (normally, with Esc, with Ctrl-C, with SIGTERM,
// with an error exit code), the terminal has exactly the settings it had
// before they started. A QXMENU that is ended while it runs QX in its output
// window leaves no QX behind.
#include <gtest/gtest.h>
#include <poll.h>
#include <pty.h>
#include <signal.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>
#include <utmp.h>

#include <chrono>
#include <cstdlib>
#include <cstring>
#include <dirent.h>
#include <filesystem>
#include <fstream>
#include <functional>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "tests/support/scratch_dir.h"

namespace {

using Clock = std::chrono::steady_clock;
constexpr auto PATIENCE = std::chrono::seconds(60);
const std::string BIN = QX_BIN_DIR;

const std::string DOWN = "\x1bOB";  // cursor down as xterm sends it in keypad mode
const std::string ESC = "\x1b";

// Cooked settings that differ from a new terminal's in several places, so
// that a program that sets "sane" settings on its way out is caught too.
termios unusual_settings() {
  int master = -1, slave = -1;
  termios settings{};
  if (::openpty(&master, &slave, nullptr, nullptr, nullptr) == 0) {
    ::tcgetattr(slave, &settings);
    ::close(master);
    ::close(slave);
  }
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

// A program on a pseudo-terminal of 80 x 25 with the unusual settings, its
// output read as the screen. The test keeps the terminal's other end open,
// so that its settings can be read after the program has gone.
class TerminalRun {
 public:
  TerminalRun(const std::vector<std::string>& argv, const std::string& dir, const std::vector<std::string>& env)
      : before_(unusual_settings()) {
    winsize size{};
    size.ws_row = 25;
    size.ws_col = 80;
    termios settings = before_;
    if (::openpty(&master_, &slave_, nullptr, &settings, &size) != 0) throw std::runtime_error("openpty");
    ::tcgetattr(slave_, &before_);
    pid_ = ::fork();
    if (pid_ < 0) throw std::runtime_error("fork");
    if (pid_ == 0) {
      ::close(master_);
      if (::login_tty(::dup(slave_)) != 0 || ::chdir(dir.c_str()) != 0) ::_exit(126);
      ::close(slave_);
      for (const std::string& setting : env) ::putenv(::strdup(setting.c_str()));
      std::vector<char*> args;
      for (const std::string& arg : argv) args.push_back(const_cast<char*>(arg.c_str()));
      args.push_back(nullptr);
      ::execv(args[0], args.data());
      ::_exit(127);
    }
  }
  ~TerminalRun() {
    if (code_ < 0 && pid_ > 0) {
      ::kill(pid_, SIGKILL);
      ::waitpid(pid_, nullptr, 0);
    }
    ::close(master_);
    ::close(slave_);
  }
  TerminalRun(const TerminalRun&) = delete;
  TerminalRun& operator=(const TerminalRun&) = delete;

  void type(std::string_view keys) { ASSERT_EQ(::write(master_, keys.data(), keys.size()), static_cast<ssize_t>(keys.size())); }

  // Whether the screen came to show text (after what was seen before).
  bool wait_for(const std::string& text) {
    const auto deadline = Clock::now() + PATIENCE;
    while (screen_.find(text, seen_) == std::string::npos) {
      if (Clock::now() > deadline) {
        ADD_FAILURE() << "the screen never showed \"" << text << "\"";
        return false;
      }
      read_some(100);
    }
    seen_ = screen_.find(text, seen_) + text.size();
    return true;
  }

  void signal(int number) { ::kill(pid_, number); }
  pid_t pid() const { return pid_; }

  // The exit code, or 128 + the signal; -1 when it did not end in time.
  int wait_exit() {
    const auto deadline = Clock::now() + PATIENCE;
    int status = 0;
    while (::waitpid(pid_, &status, WNOHANG) == 0) {
      if (Clock::now() > deadline) return -1;
      read_some(20);
    }
    read_some(0);
    code_ = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
    return code_;
  }

  // What changed in the terminal's settings since before the program ran.
  std::string changed_settings() const {
    termios now{};
    if (::tcgetattr(slave_, &now) != 0) return " unreadable";
    return differences(before_, now);
  }

 private:
  void read_some(int timeout_ms) {
    pollfd ready{master_, POLLIN, 0};
    if (::poll(&ready, 1, timeout_ms) <= 0) return;
    char chunk[4096];
    const ssize_t got = ::read(master_, chunk, sizeof chunk);
    if (got > 0) screen_.append(chunk, static_cast<std::size_t>(got));
  }

  termios before_{};
  int master_ = -1;
  int slave_ = -1;
  pid_t pid_ = -1;
  int code_ = -1;
  std::string screen_;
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
    for (const char* program : {"QX.COM", "qxmenu", "corvantix-sim"}) {
      if (::access((BIN + "/" + program).c_str(), X_OK) != 0) GTEST_SKIP() << program << " is not built";
    }
    // QX speaks German as delivered: a copy switched to English, and qxmenu
    // beside it, where it looks for QX.
    scratch_.dir("bin");
    scratch_.dir("pc");
    scratch_.dir("hand");
    const std::string bin = scratch_ / "bin";
    pc_ = scratch_ / "pc";
    hand_ = scratch_ / "hand";
    cable_ = scratch_ / "cable";
    std::filesystem::copy_file(BIN + "/QX.COM", bin + "/QX.COM");
    std::filesystem::copy_file(BIN + "/qxmenu", bin + "/qxmenu");
    ASSERT_EQ(std::system(("cd '" + bin + "' && ./QX.COM /e </dev/null >/dev/null 2>&1").c_str()), 0);
    qx_ = bin + "/QX.COM";
    qxmenu_ = bin + "/qxmenu";
    std::ofstream(pc_ + "/A.TXT") << "a";
  }

  std::vector<std::string> environment() const {
    return {"TERM=xterm", "LANG=C.UTF-8", "QX_PORT=cable:" + cable_};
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
  struct Simulator {
    pid_t pid = -1;
    ~Simulator() {
      if (pid > 0) {
        ::kill(pid, SIGTERM);
        ::waitpid(pid, nullptr, 0);
      }
    }
  };
  void start_simulator(Simulator& simulator) {
    simulator.pid = ::fork();
    if (simulator.pid == 0) {
      const std::string sim = BIN + "/corvantix-sim";
      std::freopen("/dev/null", "w", stdout);
      ::execl(sim.c_str(), sim.c_str(), "serve", hand_.c_str(), "--cable", cable_.c_str(), static_cast<char*>(nullptr));
      ::_exit(127);
    }
  }

  // The processes that run QX on this test's cable.
  std::vector<pid_t> qx_on_cable() const {
    std::vector<pid_t> found;
    const std::string setting = "QX_PORT=cable:" + cable_;
    for (const auto& entry : std::filesystem::directory_iterator("/proc")) {
      const std::string name = entry.path().filename();
      if (name.find_first_not_of("0123456789") != std::string::npos) continue;
      std::ifstream environ(entry.path() / "environ", std::ios::binary);
      std::string text((std::istreambuf_iterator<char>(environ)), std::istreambuf_iterator<char>());
      std::ifstream command(entry.path() / "comm");
      std::string comm;
      std::getline(command, comm);
      if (comm == "QX.COM" && text.find(setting + '\0') != std::string::npos) found.push_back(std::stoi(name));
    }
    return found;
  }

  test_support::ScratchDir scratch_;
  std::string pc_, hand_, cable_, qx_, qxmenu_;
};

// QX: its menu, a transfer waiting for a handheld that is not there, the
// overwrite question and a command line it refuses.
TEST_F(TerminalState, QxLeavesTheTerminalAsItFoundIt) {
  const auto waits = [](TerminalRun& run) { ASSERT_TRUE(run.wait_for("Waiting for connection ...")); };
  check_ways(qx_, {
      {"menu, Quit", {}, [](TerminalRun& run) { ASSERT_TRUE(run.wait_for("uit")); run.type("q"); }, 0},
      {"menu, Esc", {}, [](TerminalRun& run) { ASSERT_TRUE(run.wait_for("uit")); run.type(ESC); }, 0},
      {"Esc while waiting for the handheld", {"/t", "A.TXT"}, [&](TerminalRun& run) { waits(run); run.type(ESC); }, 2},
      {"Ctrl-C while waiting for the handheld", {"/t", "A.TXT"},
       [&](TerminalRun& run) { waits(run); run.type("\x03"); }, 128 + SIGINT},
      {"SIGTERM while waiting for the handheld", {"/t", "A.TXT"},
       [&](TerminalRun& run) { waits(run); run.signal(SIGTERM); }, 128 + SIGTERM},
      {"a switch it does not know", {"/x"}, [](TerminalRun&) {}, 255},
  });
  // Esc at the overwrite question ends QX with exit code 255.
  std::ofstream(hand_ + "/A.TXT") << "b";
  Simulator simulator;
  start_simulator(simulator);
  check_ways(qx_, {{"Esc at the overwrite question", {"/r", "A.TXT"},
                    [](TerminalRun& run) { ASSERT_TRUE(run.wait_for("overwrite (Y/N)? ")); run.type(ESC); }, 255}});
}

// QXMENU: its main menu left every way, and ended while QX runs in its
// output window.
TEST_F(TerminalState, QxmenuLeavesTheTerminalAsItFoundIt) {
  const auto menu = [](TerminalRun& run) { ASSERT_TRUE(run.wait_for("QXMenu v1.1")); };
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
                          ASSERT_TRUE(run.wait_for("a.txt"));
                          run.type("\r");  // A.TXT picked; the picker opens again
                          ASSERT_TRUE(run.wait_for("a.txt"));
                          run.type(ESC);
                          ASSERT_TRUE(run.wait_for("Transmit Files to Corvantix"));
                          run.type("\r");
                          ASSERT_TRUE(run.wait_for("Waiting for connection"));
                          ASSERT_FALSE(qx_on_cable().empty());
                          run.signal(SIGTERM);
                        }, 128 + SIGTERM}});
  const auto deadline = Clock::now() + PATIENCE;
  while (!qx_on_cable().empty() && Clock::now() < deadline) std::this_thread::sleep_for(std::chrono::milliseconds(20));
  EXPECT_TRUE(qx_on_cable().empty()) << "a QX kept running after QXMENU ended";
}

}  // namespace
