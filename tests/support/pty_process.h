#pragma once
#include <sys/types.h>
#include <termios.h>

#include <chrono>
#include <condition_variable>
#include <functional>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <thread>
#include <utility>
#include <vector>

#include "tests/support/patience.h"

// A child on a pseudo-terminal that the test holds: a program, or a function
// of the test run in a forked child. Everything the child writes to the
// terminal (and to an optional report pipe) is read as it comes, so the child
// never blocks on a full terminal; every wait is bounded; a child still
// running when its PtyProcess ends is killed. The test keeps the terminal's
// other end open, so that its settings can be read after the child has gone.
namespace test_support {

struct PtyOptions {
  std::vector<std::string> argv;  // the program and its arguments, or
  // the function run in the child instead; its result is the exit code. It
  // gets a pipe to write reports to (report()).
  std::function<int(int report)> body;
  std::string directory;  // empty: the current one
  std::vector<std::pair<std::string, std::string>> environment;  // added or replaced; TERM is xterm unless given
  std::optional<termios> settings;  // the terminal's settings at the start, else a new terminal's
  unsigned short columns = 80;
  unsigned short rows = 25;
  std::string stdout_file;  // when given, standard output goes to this file instead of the terminal
};

class PtyProcess {
 public:
  explicit PtyProcess(const PtyOptions& options);
  PtyProcess(const PtyProcess&) = delete;
  PtyProcess& operator=(const PtyProcess&) = delete;
  ~PtyProcess();

  void type(std::string_view keys);
  void resize(unsigned short columns, unsigned short rows);
  void signal(int number);
  pid_t pid() const { return pid_; }

  // What the child wrote to the terminal, and to the report pipe, so far.
  std::string output();
  std::string report();
  // Everything the child wrote to the terminal before this call, once it has
  // all come through (a mark written behind it has arrived).
  std::string written_by_now();
  // Whether the terminal came to hold text count times, from byte from on.
  bool wait_for(std::string_view text, std::size_t count = 1, std::size_t from = 0);
  // Whether the condition on the output and the report came to hold; it is
  // checked each time either grows.
  bool wait_until(const std::function<bool(const std::string& output, const std::string& report)>& condition,
                  std::chrono::milliseconds timeout = PATIENCE);

  // The exit code, or 128 plus the signal that ended the child; -1 when it
  // did not end in time. Once it has ended, its output is complete.
  int wait_exit(std::chrono::milliseconds timeout = PATIENCE);
  // The terminal's settings now, and as they were before the child started.
  termios settings() const;
  const termios& initial_settings() const { return initial_; }

 private:
  void read_streams();

  pid_t pid_ = -1;
  int pidfd_ = -1;
  int master_ = -1;
  int slave_ = -1;
  int report_ = -1;
  int wake_[2] = {-1, -1};  // tells the reader to stop
  int code_ = -1;
  termios initial_{};
  std::mutex mutex_;
  std::condition_variable changed_;
  std::string output_;
  std::string report_text_;
  bool complete_ = false;  // the child has ended and all it wrote has been read
  unsigned marks_ = 0;
  std::thread reader_;
};

// The settings of a new pseudo-terminal.
termios new_terminal_settings();

// How often part occurs in text, counted without overlaps.
std::size_t count_of(std::string_view text, std::string_view part);

}  // namespace test_support
