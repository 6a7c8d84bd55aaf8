/*
 * Each test runs a body in a child that starts the terminal, draws and reads input, while the test
 * itself plays the terminal: it types, resizes or signals and reads back what was written.
 * Findings come back in three ways: the exit code, where the bodies that check something give each
 * failure its own number, the bytes on the pseudo-terminal, and the lines written to the report
 * pipe. Tests that act on a running child first wait for a word it shows after starting, so that
 * nothing arrives before the terminal is set up. Settings are compared after wait_exit, when the
 * child's last writes to the terminal are done.
 */
#include "platform/kit/terminal_ui.h"

#include <gtest/gtest.h>
#include <signal.h>
#include <termios.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <functional>
#include <string>

#include "platform/kit/input.h"
#include "platform/kit/input_in_force.h"
#include "platform/kit/screen.h"
#include "tests/support/pty_process.h"

// The ncurses terminal, run in a child process on a pseudo-terminal that the
// test holds: what it writes, the keys it reads, and the terminal's settings
// after each way out.
namespace {

// These are the xterm sequences for the alternate screen. The searches below rely on the child's
// terminal type using exactly these bytes.
const std::string ENTER_ALTERNATE = "\033[?1049h";
const std::string LEAVE_ALTERNATE = "\033[?1049l";

// Compares field by field instead of the whole struct, so padding and the other control characters
// cannot cause a mismatch. VMIN and VTIME govern how a raw read returns, and VINTR is the
// interrupt key. Line speeds are not compared.
bool same_modes(const termios& a, const termios& b) {
  return a.c_iflag == b.c_iflag && a.c_oflag == b.c_oflag && a.c_cflag == b.c_cflag && a.c_lflag == b.c_lflag &&
         a.c_cc[VMIN] == b.c_cc[VMIN] && a.c_cc[VTIME] == b.c_cc[VTIME] && a.c_cc[VINTR] == b.c_cc[VINTR];
}

// Shows text on the terminal through the screen model.
void show(const std::string& cp437) {
  // This changes the model only; the refresh after it is what brings the text to the terminal.
  kit::screen().put_text(1, 1, cp437, 0x07);
  kit::refresh_screen();
}

// Runs body in a child whose standard input, output and error are the
// pseudo-terminal; its exit code is body's result. report is a pipe the body
// may write to.
class TerminalChild : public test_support::PtyProcess {
 public:
  // The base class needs finished options before this class has a body to run, so a lambda called
  // on the spot fills them in.
  explicit TerminalChild(const std::function<int(int report)>& body)
      : PtyProcess([&] {
          test_support::PtyOptions options;
          options.body = body;
          return options;
        }()) {}

  // Whether the report pipe came to hold count lines.
  bool await_report_lines(int count) {
    // Counting line ends rather than bytes means a line still being written does not count yet.
    return wait_until([count](const std::string&, const std::string& report) {
      return std::count(report.begin(), report.end(), '\n') >= count;
    });
  }
  bool modes_restored() const { return same_modes(settings(), initial_settings()); }
};

TEST(TerminalUiTest, StartShowsTheModelOnTheAlternateScreenAndStopRestoresTheTerminal) {
  TerminalChild child([](int) {
    termios before{};
    tcgetattr(STDIN_FILENO, &before);
    kit::terminal_ui_start();
    if (!kit::terminal_ui_active()) return 2;
    // Column 80, row 25: positions count from 1, column first. The corner is worth its own check
    // because writing the last cell can make a terminal wrap and scroll. 0xBE is the code page 437
    // corner that must come out as U+255B.
    kit::screen().put(80, 25, 0xBE, 0x70);
    // Code page 437 bytes: D5 CD B8 are a box top, FB the root sign and 82 an e with acute. The
    // output must hold the same characters in UTF-8.
    show("HELLO \xD5\xCD\xB8 \xFB \x82");
    kit::terminal_ui_stop();
    termios after{};
    tcgetattr(STDIN_FILENO, &after);
    // Exit code 3 means still active after the stop, 4 means the modes differ from those before
    // the start, 0 means both are right.
    return kit::terminal_ui_active() ? 3 : same_modes(before, after) ? 0 : 4;
  });
  EXPECT_EQ(child.wait_exit(), 0);
  const std::string output = child.output();
  const std::size_t entered = output.find(ENTER_ALTERNATE);
  const std::size_t shown = output.find("HELLO \u2552\u2550\u2555 \u221A \u00E9");
  // The last leaving sequence is taken, since the one that counts must follow everything shown.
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
  EXPECT_EQ(child.wait_exit(), 0);
  const std::string output = child.output();
  const std::size_t second = output.find("SECOND");
  ASSERT_NE(second, std::string::npos);
  // find gives the first leaving sequence and rfind the last. One on each side of SECOND proves
  // that the terminal was left twice, with the second text shown in between.
  EXPECT_LT(output.find(LEAVE_ALTERNATE), second);
  EXPECT_GT(output.rfind(LEAVE_ALTERNATE), second);
  EXPECT_TRUE(child.modes_restored());
}

TEST(TerminalUiTest, ExitWithoutStopRestoresTheTerminal) {
  TerminalChild child([](int) {
    kit::terminal_ui_start();
    show("RUNNING");
    // std::exit runs exit handlers and static destructors but does not unwind this body, so the
    // restoring has to hang on one of those. The return after it is not reached; it gives the
    // lambda its int result.
    std::exit(5);
    return 0;
  });
  EXPECT_EQ(child.wait_exit(), 5);
  const std::size_t shown = child.output().find("RUNNING");
  ASSERT_NE(shown, std::string::npos);
  EXPECT_GT(child.output().rfind(LEAVE_ALTERNATE), shown);
  EXPECT_TRUE(child.modes_restored());
}

// The parameter is the signal number.
class TerminalSignalTest : public ::testing::TestWithParam<int> {};

TEST_P(TerminalSignalTest, SignalThatEndsTheProgramRestoresTheTerminal) {
  TerminalChild child([](int) {
    kit::terminal_ui_start();
    show("WAITING");
    kit::InputEvent event;
    // The long wait keeps the child inside the input call when the signal comes. Exit code 9 would
    // mean that the call returned instead of the signal ending the program.
    kit::input().next(event, 60000);
    return 9;
  });
  ASSERT_TRUE(child.wait_for("WAITING"));
  child.signal(GetParam());
  // For example, SIGTERM is 15, so 143 is expected; SIGHUP gives 129 and SIGINT 130.
  EXPECT_EQ(child.wait_exit(), 128 + GetParam());
  const std::size_t shown = child.output().find("WAITING");
  const std::size_t left = child.output().rfind(LEAVE_ALTERNATE);
  ASSERT_NE(left, std::string::npos);
  EXPECT_GT(left, shown);
  EXPECT_TRUE(child.modes_restored());
}

INSTANTIATE_TEST_SUITE_P(Signals, TerminalSignalTest, ::testing::Values(SIGTERM, SIGHUP, SIGINT),
                         [](const ::testing::TestParamInfo<int>& param_info) {
                           // Names each case by the signal's short name, such as TERM, instead of
                           // by its index. sigabbrev_np is a GNU extension.
                           return std::string(sigabbrev_np(param_info.param));
                         });

// Child and test both use this form, so events are compared as text. The position is added for the
// two mouse buttons only; for other kinds it is not part of the comparison.
std::string describe(const kit::InputEvent& event) {
  std::string text = std::to_string(static_cast<int>(event.kind)) + ":" + std::to_string(event.ch);
  if (event.kind == kit::KeyKind::MouseLeft || event.kind == kit::KeyKind::MouseRight) {
    text += "@" + std::to_string(event.column) + "," + std::to_string(event.row);
  }
  return text;
}

TEST(TerminalUiTest, KeysArriveRawAndMapped) {
  using kit::KeyKind;
  // The order must match the typing below. The first four are control keys a terminal would
  // normally turn into signals or flow control; as plain characters they prove raw input. The
  // typed UTF-8 letter comes back as its code page 437 byte 0x82, and the wheel as Up.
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
      // A timeout also writes a line, so the count stays in step and the gap shows up in the final
      // comparison.
      std::string line = kit::input().next(event, 30000) ? describe(event) : "timeout";
      line += "\n";
      if (write(report, line.data(), line.size()) < 0) return 3;
    }
    kit::terminal_ui_stop();
    return early ? 2 : 0;
  });
  ASSERT_TRUE(child.wait_for("READY"));
  child.type("\x03\x11\x1A\x13");                       // Ctrl-C, Ctrl-Q, Ctrl-Z, Ctrl-S
  child.type("\033OA\033[6~\xC3\xA9q\r\t\033[Z\x7F");  // Up, PgDn, é, q, Enter, Tab, Shift-Tab, Backspace
  // The fields are button, column and row; a final M is a press and m a release. A press and
  // release together must give one event, not two.
  child.type("\033[<0;5;3M\033[<0;5;3m");               // left button pressed and released at (5, 3)
  child.type("\033[<2;7;4M\033[<2;7;4m");               // right button at (7, 4)
  child.type("\033[<64;7;4M");                          // the wheel turned up
  child.type("\033");                                   // a lone Esc
  // Waits for 16 of the 17 lines, all but the resize. This keeps the resize last, and nothing may
  // follow the lone Esc until it is reported, or the next bytes could be read as the rest of an
  // escape sequence.
  ASSERT_TRUE(child.await_report_lines(count - 1)) << child.report();
  child.resize(40, 10);  // smaller than the screen: what fits is shown
  EXPECT_EQ(child.wait_exit(), 0);
  std::string wanted;
  for (const kit::InputEvent& event : expected) wanted += describe(event) + "\n";
  EXPECT_EQ(child.report(), wanted);
  EXPECT_TRUE(child.modes_restored());
}

}  // namespace
