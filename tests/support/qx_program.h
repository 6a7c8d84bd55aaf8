#pragma once
#include <string_view>

#include "tests/support/child_process.h"
#include "tests/support/qx_ended.h"

// QX (or another program of the tree) run as a program, on the test
// support's child processes: how it ended, in the one result a run inside
// the test's process gives too.
namespace test_support {

// Waits for program to end. The exit code is 128 + the signal that ended
// it, or -1 when it did not end in the one patience (it is stopped then).
QxEnded await_end(Process& program);

// Starts the program, gives it input on standard input, closes that and
// waits for its end.
QxEnded run_program(const ProcessOptions& options, std::string_view input = "");

}  // namespace test_support
