#include "platform/kit/terminal_ui.h"

#include <gtest/gtest.h>
#include <poll.h>
#include <pty.h>
#include <signal.h>
#include <sys/ioctl.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <string>

#include "platform/kit/input.h"
#include "platform/kit/screen.h"

// The ncurses terminal, run in a child process on a pseudo-terminal that the
// test holds: what it writes, the keys it reads, and the terminal's settings
// after each way out.
namespace {

using Clock = std::chrono::steady_clock;
constexpr auto PATIENCE = std::chrono::seconds(30);

const std::string ENTER_ALTERNATE = "\033[?1049h";
const std::string LEAVE_ALTERNATE = "\033[?1049l";

bool same_modes(const termios& a, const termios& b) {
  return a.c_iflag == b.c_iflag && a.c_oflag == b.c_oflag && a.c_cflag == b.c_cflag && a.c_lflag == b.c_lflag &&
         a.c_cc[VMIN] == b.c_cc[VMIN] && a.c_cc[VTIME] == b.c_cc[VTIME] && a.c_cc[VINTR] == b.c_cc[VINTR];
}

// Shows text on the terminal through the screen model.
void show(const std::string& cp437) {
  kit::screen().put_text(1, 1, cp437, 0x07);
  kit::refresh_screen();
}

class TerminalChild {
 public:
  // Runs body in a child whose standard input, output and error are the
  // pseudo-terminal; its exit status is body's result. report is a pipe the
  // body may write to.
  explicit TerminalChild(const std::function<int(int report)>& body) {
    winsize size{};
    size.ws_row = 25;
    size.ws_col = 80;
    EXPECT_EQ(openpty(&master_, &slave_, nullptr, nullptr, &size), 0);
    EXPECT_EQ(tcgetattr(slave_, &initial_), 0);
    int report[2];
    EXPECT_EQ(pipe(report), 0);
    std::fflush(nullptr);
    pid_ = fork();
    if (pid_ == 0) {
      close(master_);
      close(report[0]);
      setsid();
      ioctl(slave_, TIOCSCTTY, 0);
      dup2(slave_, STDIN_FILENO);
      dup2(slave_, STDOUT_FILENO);
      dup2(slave_, STDERR_FILENO);
      if (slave_ > STDERR_FILENO) close(slave_);
      setenv("TERM", "xterm", 1);
      std::exit(body(report[1]));
    }
    close(report[1]);
    report_ = report[0];
  }

  ~TerminalChild() {
    if (pid_ > 0 && !waited_) {
      kill(pid_, SIGKILL);
      waitpid(pid_, nullptr, 0);
    }
    close(master_);
    close(slave_);
    close(report_);
  }

  // Reads the terminal until its output holds text; false at the deadline.
  bool await_output(const std::string& text) {
    return pump_until([&] { return output_.find(text) != std::string::npos; });
  }

  // Reads the report pipe until it holds count lines.
  bool await_report_lines(int count) {
    return pump_until([&] { return std::count(report_text_.begin(), report_text_.end(), '\n') >= count; });
  }

  // Waits for the child's end, reading what it still writes.
  int wait() {
    int status = 0;
    const bool ended = pump_until([&] { return waitpid(pid_, &status, WNOHANG) == pid_; });
    if (!ended) {
      ADD_FAILURE() << "the child did not end";
      return -1;
    }
    waited_ = true;
    // What the child wrote before it ended is still in the terminal.
    while (pump(0)) {
    }
    return status;
  }

  void type(const std::string& bytes) { EXPECT_EQ(write(master_, bytes.data(), bytes.size()), static_cast<ssize_t>(bytes.size())); }
  void resize(unsigned short columns, unsigned short rows) {
    winsize size{};
    size.ws_row = rows;
    size.ws_col = columns;
    EXPECT_EQ(ioctl(master_, TIOCSWINSZ, &size), 0);
  }
  pid_t pid() const { return pid_; }
  bool modes_restored() const {
    termios now{};
    return tcgetattr(slave_, &now) == 0 && same_modes(now, initial_);
  }
  const std::string& output() const { return output_; }
  const std::string& report() const { return report_text_; }

 private:
  // Reads what the terminal and the report pipe hold; false when nothing came.
  bool pump(int wait_ms) {
    pollfd ready[2] = {{master_, POLLIN, 0}, {report_, POLLIN, 0}};
    if (poll(ready, 2, wait_ms) <= 0) return false;
    bool got_any = false;
    got_any |= (ready[0].revents & POLLIN) != 0 && read_into(master_, output_);
    got_any |= (ready[1].revents & POLLIN) != 0 && read_into(report_, report_text_);
    return got_any;
  }
  bool pump_until(const std::function<bool()>& done) {
    const auto deadline = Clock::now() + PATIENCE;
    while (!done()) {
      if (Clock::now() > deadline) return false;
      pump(100);
    }
    return true;
  }
  static bool read_into(int fd, std::string& into) {
    char buffer[4096];
    const ssize_t got = read(fd, buffer, sizeof buffer);
    if (got <= 0) return false;
    into.append(buffer, static_cast<std::size_t>(got));
    return true;
  }

  int master_ = -1;
  int slave_ = -1;
  int report_ = -1;
  pid_t pid_ = -1;
  bool waited_ = false;
  termios initial_{};
  std::string output_;
  std::string report_text_;
};

bool exited_with(int status, int code) { return WIFEXITED(status) && WEXITSTATUS(status) == code; }

TEST(TerminalUiTest, StartShowsTheModelOnTheAlternateScreenAndStopRestoresTheTerminal) {
  TerminalChild child([](int) {
    termios before{};
    tcgetattr(STDIN_FILENO, &before);
    kit::terminal_ui_start();
    if (!kit::terminal_ui_active()) return 2;
    kit::screen().put(80, 25, 0xBE, 0x70);
    show("HELLO \xD5\xCD\xB8 \xFB \x82");
    kit::terminal_ui_stop();
    termios after{};
    tcgetattr(STDIN_FILENO, &after);
    return kit::terminal_ui_active() ? 3 : same_modes(before, after) ? 0 : 4;
  });
  EXPECT_TRUE(exited_with(child.wait(), 0));
  const std::string& output = child.output();
  const std::size_t entered = output.find(ENTER_ALTERNATE);
  const std::size_t shown = output.find("HELLO \u2552\u2550\u2555 \u221A \u00E9");
  const std::size_t left = output.rfind(LEAVE_ALTERNATE);
  ASSERT_NE(entered, std::string::npos);
  ASSERT_NE(shown, std::string::npos);
  ASSERT_NE(left, std::string::npos);
  EXPECT_LT(entered, shown);
  EXPECT_LT(shown, left);
  EXPECT_NE(output.find("\u255B"), std::string::npos);  // the bottom right cell
  EXPECT_TRUE(child.modes_restored());
}

TEST(TerminalUiTest, StartAfterStopComesBackToTheAlternateScreen) {
  TerminalChild child([](int) {
    kit::terminal_ui_start();
    show("FIRST");
    kit::terminal_ui_stop();
    kit::terminal_ui_start();
    show("SECOND");
    kit::terminal_ui_stop();
    return 0;
  });
  EXPECT_TRUE(exited_with(child.wait(), 0));
  const std::string& output = child.output();
  const std::size_t second = output.find("SECOND");
  ASSERT_NE(second, std::string::npos);
  EXPECT_LT(output.find(LEAVE_ALTERNATE), second);
  EXPECT_GT(output.rfind(LEAVE_ALTERNATE), second);
  EXPECT_TRUE(child.modes_restored());
}

TEST(TerminalUiTest, ExitWithoutStopRestoresTheTerminal) {
  TerminalChild child([](int) {
    kit::terminal_ui_start();
    show("RUNNING");
    std::exit(5);
    return 0;
  });
  EXPECT_TRUE(exited_with(child.wait(), 5));
  const std::size_t shown = child.output().find("RUNNING");
  ASSERT_NE(shown, std::string::npos);
  EXPECT_GT(child.output().rfind(LEAVE_ALTERNATE), shown);
  EXPECT_TRUE(child.modes_restored());
}

class TerminalSignalTest : public ::testing::TestWithParam<int> {};

TEST_P(TerminalSignalTest, SignalThatEndsTheProgramRestoresTheTerminal) {
  TerminalChild child([](int) {
    kit::terminal_ui_start();
    show("WAITING");
    kit::InputEvent event;
    kit::input().next(event, 60000);
    return 9;
  });
  ASSERT_TRUE(child.await_output("WAITING"));
  kill(child.pid(), GetParam());
  const int status = child.wait();
  EXPECT_TRUE(WIFSIGNALED(status));
  EXPECT_EQ(WTERMSIG(status), GetParam());
  const std::size_t shown = child.output().find("WAITING");
  const std::size_t left = child.output().rfind(LEAVE_ALTERNATE);
  ASSERT_NE(left, std::string::npos);
  EXPECT_GT(left, shown);
  EXPECT_TRUE(child.modes_restored());
}

INSTANTIATE_TEST_SUITE_P(Signals, TerminalSignalTest, ::testing::Values(SIGTERM, SIGHUP, SIGINT),
                         [](const ::testing::TestParamInfo<int>& param_info) {
                           return std::string(sigabbrev_np(param_info.param));
                         });

std::string describe(const kit::InputEvent& event) {
  std::string text = std::to_string(static_cast<int>(event.kind)) + ":" + std::to_string(event.ch);
  if (event.kind == kit::KeyKind::MouseLeft || event.kind == kit::KeyKind::MouseRight) {
    text += "@" + std::to_string(event.column) + "," + std::to_string(event.row);
  }
  return text;
}

TEST(TerminalUiTest, KeysArriveRawAndMapped) {
  using kit::KeyKind;
  const std::vector<kit::InputEvent> expected = {
      {KeyKind::Char, 3},  {KeyKind::Char, 17},  {KeyKind::Char, 26}, {KeyKind::Char, 19},
      {KeyKind::Up},       {KeyKind::PageDown},  {KeyKind::Char, 0x82}, {KeyKind::Char, 'q'},
      {KeyKind::Enter},    {KeyKind::Tab},       {KeyKind::ShiftTab}, {KeyKind::Backspace},
      {KeyKind::MouseLeft, 0, 5, 3}, {KeyKind::MouseRight, 0, 7, 4}, {KeyKind::Up}, {KeyKind::Esc},
      {KeyKind::Resize}};
  const int count = static_cast<int>(expected.size());
  TerminalChild child([count](int report) {
    kit::terminal_ui_start();
    kit::InputEvent event;
    // Nothing typed yet: a short wait ends without an event.
    const bool early = kit::input().next(event, 50);
    show(early ? "EARLY" : "READY");
    for (int i = 0; i < count; ++i) {
      std::string line = kit::input().next(event, 30000) ? describe(event) : "timeout";
      line += "\n";
      if (write(report, line.data(), line.size()) < 0) return 3;
    }
    kit::terminal_ui_stop();
    return early ? 2 : 0;
  });
  ASSERT_TRUE(child.await_output("READY"));
  child.type("\x03\x11\x1A\x13");                       // Ctrl-C, Ctrl-Q, Ctrl-Z, Ctrl-S
  child.type("\033OA\033[6~\xC3\xA9q\r\t\033[Z\x7F");  // Up, PgDn, é, q, Enter, Tab, Shift-Tab, Backspace
  child.type("\033[<0;5;3M\033[<0;5;3m");               // left button pressed and released at (5, 3)
  child.type("\033[<2;7;4M\033[<2;7;4m");               // right button at (7, 4)
  child.type("\033[<64;7;4M");                          // the wheel turned up
  child.type("\033");                                   // a lone Esc
  ASSERT_TRUE(child.await_report_lines(count - 1)) << child.report();
  child.resize(40, 10);  // smaller than the screen: what fits is shown
  EXPECT_TRUE(exited_with(child.wait(), 0));
  std::string wanted;
  for (const kit::InputEvent& event : expected) wanted += describe(event) + "\n";
  EXPECT_EQ(child.report(), wanted);
  EXPECT_TRUE(child.modes_restored());
}

}  // namespace
