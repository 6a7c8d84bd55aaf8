// Keys and lines from a real terminal: a child process reads them from a
// pseudo-terminal and reports what it got on a pipe, while the test types.
#include "platform/dos/keyboard.h"

#include <gtest/gtest.h>
#include <poll.h>
#include <signal.h>
#include <termios.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <string>

#include "platform/dos/key_sequences.h"
#include "platform/dos/terminal.h"
#include "tests/support/eventually.h"
#include "tests/support/pty_process.h"

namespace {

std::string hex(std::string_view bytes) {
  std::string out;
  char two[3];
  for (unsigned char b : bytes) {
    std::snprintf(two, sizeof two, "%02X", b);
    out += two;
  }
  return out;
}

void say(int fd, const std::string& text) {
  const std::string line = text + "\n";
  if (::write(fd, line.data(), line.size()) != static_cast<ssize_t>(line.size())) std::_Exit(99);
}

// Runs the script in the child: k reads a key, l a line, w waits (asking
// key_waiting, where Ctrl-C still ends the program, whenever input comes)
// until a key is waiting. Each step is reported as a line.
int play(const std::string& script, int report) {
  dos::terminal_start();
  say(report, "ready");
  for (char op : script) {
    if (op == 'k') {
      dos::Key key = dos::read_key();
      say(report, hex(std::string(1, static_cast<char>(key.code))) + (key.extended ? " extended" : ""));
    } else if (op == 'l') {
      char line[80];
      dos::read_line(line, 78);
      say(report, "line " + hex(line));
    } else if (op == 'w') {
      say(report, "waiting");
      while (!dos::key_waiting()) {
        pollfd input{STDIN_FILENO, POLLIN, 0};
        ::poll(&input, 1, 100);
      }
      say(report, "key waiting");
    }
  }
  return 0;
}

// The child reads keys and lines from a pseudo-terminal and reports what it
// got, while the test types.
class KeyboardChild : public test_support::PtyProcess {
 public:
  explicit KeyboardChild(const std::string& script)
      : PtyProcess([&] {
          test_support::PtyOptions options;
          options.body = [script](int report) { return play(script, report); };
          return options;
        }()) {
    EXPECT_EQ(next(), "ready");
  }

  // The child's next report; empty when none came in time.
  std::string next() {
    wait_until([this](const std::string&, const std::string& report) {
      return report.find('\n', reports_seen_) != std::string::npos;
    });
    const std::string reports = report();
    const std::size_t end = reports.find('\n', reports_seen_);
    if (end == std::string::npos) return "";
    const std::string line = reports.substr(reports_seen_, end - reports_seen_);
    reports_seen_ = end + 1;
    return line;
  }

  // What the terminal showed since the last look: the echo of the child's
  // terminal, once it shows the end of an input line.
  std::string echoed_line() {
    wait_for("\r", 1, shown_);
    return unseen();
  }
  std::string unseen() {
    const std::string shown = output();
    const std::string fresh = shown.substr(shown_);
    shown_ = shown.size();
    return fresh;
  }

  // Whether the child came to read a line with the terminal's editing.
  bool in_line_mode() const {
    return test_support::eventually([this] { return (settings().c_lflag & ICANON) != 0; });
  }

  // Whether the terminal has the settings it had before the child started.
  bool restored() const {
    const termios now = settings();
    const termios& before = initial_settings();
    return now.c_lflag == before.c_lflag && now.c_iflag == before.c_iflag &&
           now.c_cc[VMIN] == before.c_cc[VMIN] && now.c_cc[VEOL] == before.c_cc[VEOL];
  }

 private:
  std::size_t reports_seen_ = 0;
  std::size_t shown_ = 0;
};

struct KeyCase {
  std::string typed;
  std::string reported;
};

TEST(TerminalKeyboard, KeysAndEscapeSequences) {
  const std::vector<KeyCase> cases = {
      {"a", "61"},
      {"\r", "0D"},
      {"\x03", "03"},                 // Ctrl-C at a key read is a key
      {"\x1b", "1B"},                 // a lone Esc
      {"\x1b[2~", "52 extended"},     // Insert
      {"\x1b[3~", "53 extended"},     // Delete
      {"\x1b[6~", "51 extended"},     // Page Down
      {"\x1b[A", "48 extended"},      // cursor up
      {"\x1bOB", "50 extended"},      // cursor down, application mode
      {"\x1b[1;5C", "4D extended"},   // Ctrl + cursor right
      {"\x1bOP", "3B extended"},      // F1
      {"\x1b[[E", "3F extended"},     // F5 on the Linux console
      {"\x1b[15~", "3F extended"},    // F5
      {"\x1b[24~", "86 extended"},    // F12
      {"\x1b[99~", "00 extended"},    // no key DOS knows: still not Esc
      {"\xc3\xa9", "82"},             // é
      {"\xe2\x82\xac", "5F"},         // € has no code-page-437 form
  };
  KeyboardChild child(std::string(cases.size(), 'k'));
  for (const KeyCase& c : cases) {
    SCOPED_TRACE(hex(c.typed));
    child.type(c.typed);
    EXPECT_EQ(child.next(), c.reported);
  }
  EXPECT_EQ(child.wait_exit(), 0);
  EXPECT_TRUE(child.restored());
}

TEST(TerminalKeyboard, EscFollowedByAKeyIsTwoKeys) {
  KeyboardChild child("kk");
  child.type("\x1bq");
  EXPECT_EQ(child.next(), "1B");
  EXPECT_EQ(child.next(), "71");
  EXPECT_EQ(child.wait_exit(), 0);
}

TEST(TerminalKeyboard, LinesUseTheTerminalsEditing) {
  KeyboardChild child("lllk");
  ASSERT_TRUE(child.in_line_mode());
  child.type("abc\x7f" "d\r");  // DEL erases the c
  EXPECT_EQ(child.next(), "line " + hex("abd"));
  std::string shown = child.echoed_line();
  EXPECT_NE(shown.find("abc"), std::string::npos);
  EXPECT_EQ(shown.back(), '\r');  // the cursor stays on the input line
  EXPECT_EQ(shown.find('\n'), std::string::npos);
  ASSERT_TRUE(child.in_line_mode());
  child.type("caf\xc3\xa9 \xe2\x82\xac" + std::string(90, 'x') + "\r");
  EXPECT_EQ(child.next(), "line " + hex("caf\x82 _" + std::string(72, 'x')));
  ASSERT_TRUE(child.in_line_mode());
  child.type("\x04");  // end of input at an empty line
  EXPECT_EQ(child.next(), "line ");
  child.type("z");  // back to single keys without echo
  EXPECT_EQ(child.next(), "7A");
  EXPECT_EQ(child.unseen().find('z'), std::string::npos);
  EXPECT_EQ(child.wait_exit(), 0);
  EXPECT_TRUE(child.restored());
}

// A line typed before the line input began is edited and shown all the same.
TEST(TerminalKeyboard, LineTypedAheadIsEditedAndEchoed) {
  KeyboardChild child("wl");
  EXPECT_EQ(child.next(), "waiting");
  child.type("x\xc3\xa9\x7f" "yz\x7f\r");
  EXPECT_EQ(child.next(), "key waiting");
  EXPECT_EQ(child.next(), "line " + hex("xy"));
  EXPECT_EQ(child.echoed_line(), "xy\r");
  EXPECT_EQ(child.wait_exit(), 0);
}

TEST(TerminalKeyboard, CtrlCOutsideAKeyReadEndsTheProgramRestored) {
  KeyboardChild child("w");
  EXPECT_EQ(child.next(), "waiting");
  child.type("\x03");
  EXPECT_EQ(child.wait_exit(), 128 + SIGINT);
  EXPECT_TRUE(child.restored());
}

TEST(TerminalKeyboard, SignalsRestoreTheTerminal) {
  for (int sig : {SIGTERM, SIGHUP}) {
    SCOPED_TRACE(sig);
    KeyboardChild child("k");
    child.signal(sig);
    EXPECT_EQ(child.wait_exit(), 128 + sig);
    EXPECT_TRUE(child.restored());
  }
}

// Without a terminal, the bytes are the keys and the end is Esc. The child
// puts the input on its standard input itself: a pipe that then ends.
TEST(PipedKeyboard, EndOfInputIsEscAndNoKeyWaiting) {
  test_support::PtyOptions options;
  options.body = [](int report) {
    int in[2];
    const std::string input = "first line\r\n\x1b[2~last";  // no terminal: Esc is a key
    if (::pipe(in) != 0 || ::write(in[1], input.data(), input.size()) != static_cast<ssize_t>(input.size())) return 98;
    ::close(in[1]);
    ::dup2(in[0], STDIN_FILENO);
    std::string got;
    char line[80];
    dos::read_line(line, 78);
    got += std::string(line) + "|";
    dos::Key key = dos::read_key();
    got += hex(std::string(1, static_cast<char>(key.code))) + "|";
    dos::read_line(line, 78);
    got += std::string(line) + "|";
    got += dos::key_waiting() ? "waiting|" : "none|";
    key = dos::read_key();
    got += hex(std::string(1, static_cast<char>(key.code))) + (key.extended ? "x" : "") + "|";
    dos::read_line(line, 78);
    got += std::string(line) + "|";
    say(report, got);
    return 0;
  };
  test_support::PtyProcess child(options);
  EXPECT_EQ(child.wait_exit(), 0);
  EXPECT_EQ(child.report(), "first line|1B|[2~last|none|1B||\n");
}

TEST(ScriptedKeyboard, PlaysBackKeysAndLines) {
  static constexpr char SCRIPT[] = "a\0\x52line one\rrest";
  dos::ScriptedKeyboard keys(std::string_view(SCRIPT, sizeof SCRIPT - 1));
  EXPECT_EQ(keys.read_key().code, 'a');
  dos::Key insert = keys.read_key();
  EXPECT_TRUE(insert.extended);
  EXPECT_EQ(insert.code, 0x52);
  char line[80];
  keys.read_line(line, 4);
  EXPECT_STREQ(line, "line");
  EXPECT_TRUE(keys.key_waiting());
  keys.read_line(line, 78);
  EXPECT_STREQ(line, "rest");
  EXPECT_FALSE(keys.key_waiting());
  EXPECT_EQ(keys.read_key().code, dos::KEY_ESC);
}

}  // namespace
