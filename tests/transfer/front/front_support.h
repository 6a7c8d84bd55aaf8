#pragma once
#include <sys/types.h>
#include <termios.h>

#include <string>
#include <string_view>
#include <vector>

#include "tests/support/files.h"
#include "tests/support/scratch_dir.h"

// Running QX.COM as a program for the front end's tests: with its standard
// streams on pipes and no controlling terminal, or on a pseudo-terminal.
// Every wait is bounded.
namespace front_test {

using test_support::read_file;
using test_support::ScratchDir;
using test_support::write_file;

// The program as built.
std::string built_program();
// A copy of the program in dir (as dir/QX.COM), switched once with the
// given language switch ("/e", "/f"; empty keeps German).
std::string program_copy(const std::string& dir, const std::string& language_switch = "");

struct Finished {
  std::string out;  // standard output, as bytes
  int code = -1;    // exit code, or 128 + the signal that ended it
};

// Runs program in dir with input on standard input; the program has no
// controlling terminal. environment holds NAME=VALUE settings to add.
Finished run(const std::string& program, const std::vector<std::string>& args, const std::string& dir,
             std::string_view input = "", const std::vector<std::string>& environment = {});

// A program running in the background with its output discarded, killed
// if it is still running at the end.
class Background {
 public:
  Background(const std::string& program, const std::vector<std::string>& args, const std::string& dir);
  ~Background();
  Background(const Background&) = delete;
  Background& operator=(const Background&) = delete;
  int wait_exit();  // the exit code, -1 when it did not end in time

 private:
  pid_t pid_ = -1;
  int code_ = -1;
};

// The program on a pseudo-terminal of 80 x 25, its output read as the screen.
class PtySession {
 public:
  // stdout_file: when given, standard output goes to this file instead.
  PtySession(const std::string& program, const std::vector<std::string>& args, const std::string& dir,
             const std::string& stdout_file = "", const std::vector<std::string>& environment = {});
  ~PtySession();
  PtySession(const PtySession&) = delete;
  PtySession& operator=(const PtySession&) = delete;

  void type(std::string_view keys);
  // Whether the screen came to hold text count times.
  bool wait_for(std::string_view text, std::size_t count = 1);
  // Whether the file came to hold text.
  static bool wait_for_file(const std::string& path, std::string_view text);
  const std::string& screen() const { return screen_; }
  // The exit code, or 128 + the signal; -1 when the program did not end.
  int wait_exit();
  void signal(int number);
  struct termios settings() const;

 private:
  bool read_some(int timeout_ms);

  pid_t pid_ = -1;
  int master_ = -1;
  std::string screen_;
  int code_ = -1;
};

std::size_t count_of(std::string_view text, std::string_view part);

}  // namespace front_test
