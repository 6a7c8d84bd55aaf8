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
#include "tests/support/pty_process.h"
#include "tests/support/wait_for.h"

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
  // utf8_erase: whether the line discipline has its UTF-8 erase flag, which
  // many terminals and serial consoles leave off.
  explicit KeyboardChild(const std::string& script, bool utf8_erase = true)
      : PtyProcess([&] {
          test_support::PtyOptions options;
          options.body = [script](int report) { return play(script, report); };
          termios settings = test_support::new_terminal_settings();
          if (utf8_erase) {
            settings.c_iflag |= IUTF8;
          } else {
            settings.c_iflag &= ~static_cast<tcflag_t>(IUTF8);
          }
          options.settings = settings;
          return options;
        }()) {
    EXPECT_EQ(next(), "ready");
  }

  // Types keys once the child's key read waits: only then is Ctrl-C a key
  // (the terminal's signals off), before it the end of the program.
  void type_at_key_read(std::string_view keys) {
    ASSERT_TRUE(test_support::wait_for([this] { return (settings().c_lflag & ISIG) == 0; }, test_support::PATIENCE));
    type(keys);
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
  // terminal, all that the child wrote before its last report.
  std::string screen() {
    const std::string shown = written_by_now();
    const std::string fresh = shown.substr(shown_);
    shown_ = shown.size();
    return fresh;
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
      {"\x1bq", "00 extended"},       // Alt+q: not Esc, and no key QX takes
      {"\x1b\xc3\xa9", "00 extended"},  // Alt+é
      {"\xc3\xa9", "82"},             // é
      {"\xe2\x82\xac", "5F"},         // € has no code-page-437 form
  };
  KeyboardChild child(std::string(cases.size(), 'k'));
  for (const KeyCase& c : cases) {
    SCOPED_TRACE(hex(c.typed));
    child.type_at_key_read(c.typed);
    EXPECT_EQ(child.next(), c.reported);
  }
  EXPECT_EQ(child.wait_exit(), 0);
  EXPECT_TRUE(child.restored());
}

// Esc and the key after it in one go is that key with Alt; Esc before Esc
// is Esc, and so is the second one alone.
TEST(TerminalKeyboard, EscFollowedAtOnceByAKeyIsThatKeyWithAlt) {
  KeyboardChild child("kkk");
  child.type("\x1bq");
  EXPECT_EQ(child.next(), "00 extended");
  child.type("\x1b\x1b");
  EXPECT_EQ(child.next(), "1B");
  EXPECT_EQ(child.next(), "1B");
  EXPECT_EQ(child.wait_exit(), 0);
}

struct LineCase {
  const char* what;
  std::string typed;
  std::string line;   // as read, code page 437
  std::string shown;  // the echo on the terminal
};

// On a terminal without the UTF-8 erase flag, lines are edited by
// characters; keys that are no characters leave the line and the screen
// alone.
TEST(TerminalKeyboard, LinesAreEditedByCharacters) {
  const std::string many_x(90, 'x');
  const std::vector<LineCase> cases = {
      {"DEL erases a letter", "abc\x7f" "d\r", "abd", "abc\b \bd\r"},
      {"DEL erases an accented letter whole", "ab\xc3\xa9\x7fx\r", "abx", "ab\xc3\xa9\b \bx\r"},
      {"Ctrl-H erases as DEL does", "ab\xc3\xa9\bx\r", "abx", "ab\xc3\xa9\b \bx\r"},
      {"cursor and function keys are ignored", "a\x1b[Db\x1b[A\x1bOP\x1b[3~c\r", "abc", "abc\r"},
      {"Alt keys are ignored", "a\x1bxb\r", "ab", "ab\r"},
      {"Ctrl-U erases the line", "abc\x15" "d\r", "d", "abc\b \b\b \b\b \bd\r"},
      {"the line ends at its length", "caf\xc3\xa9 \xe2\x82\xac" + many_x + "\r", "caf\x82 _" + many_x.substr(0, 72),
       "caf\xc3\xa9 _" + many_x.substr(0, 72) + "\r"},
      {"Ctrl-D at an empty line is the end of input", "\x04", "", ""},
  };
  KeyboardChild child(std::string(cases.size(), 'l') + "k", false);
  for (const LineCase& c : cases) {
    SCOPED_TRACE(c.what);
    child.type(c.typed);
    EXPECT_EQ(child.next(), "line " + hex(c.line));
    EXPECT_EQ(hex(child.screen()), hex(c.shown));
  }
  child.type("z");  // back to single keys without echo
  EXPECT_EQ(child.next(), "7A");
  EXPECT_EQ(child.screen().find('z'), std::string::npos);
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
  EXPECT_EQ(child.screen(), "x\xc3\xa9\b \byz\b \b\r");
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
