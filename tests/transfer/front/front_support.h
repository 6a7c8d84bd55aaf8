#pragma once
#include <string>
#include <string_view>
#include <vector>

#include "tests/support/child_process.h"
#include "tests/support/files.h"
#include "tests/support/pty_process.h"
#include "tests/support/qx_program.h"
#include "tests/support/scratch_dir.h"

// QX.COM as a program for the front end's tests, on the test support's
// child processes: with its standard streams on pipes and no controlling
// terminal, or on a pseudo-terminal. Environment settings are NAME=VALUE.
namespace front_test {

using test_support::count_of;
using test_support::QxEnded;
using test_support::read_file;
using test_support::ScratchDir;
using test_support::write_file;

// The program as built.
std::string built_program();
// A copy of the program in dir (as dir/QX.COM), switched once with the
// given language switch ("/e", "/f"; empty keeps German).
std::string program_copy(const std::string& dir, const std::string& language_switch = "");

// Runs program in dir with input on standard input and its output read to
// its end; the program has no controlling terminal. The exit code is 128 +
// the signal that ended it, -1 when it did not end in time.
QxEnded run(const std::string& program, const std::vector<std::string>& args, const std::string& dir,
            std::string_view input = "", const std::vector<std::string>& environment = {});

// A program running in the background with its input closed, killed if it
// is still running at the end.
class Background {
 public:
  Background(const std::string& program, const std::vector<std::string>& args, const std::string& dir);
  int wait_exit();  // the exit code, -1 when it did not end in time

 private:
  test_support::Process process_;
};

// The program on a pseudo-terminal of 80 x 25.
class PtySession : public test_support::PtyProcess {
 public:
  // stdout_file: when given, standard output goes to this file instead.
  PtySession(const std::string& program, const std::vector<std::string>& args, const std::string& dir,
             const std::string& stdout_file = "", const std::vector<std::string>& environment = {});
};

}  // namespace front_test
