#pragma once
#include <string>
#include <vector>

#include "platform/dos/keyboard.h"
#include "tests/support/test_keys.h"
#include "platform/port/port.h"
#include "tests/support/fake_clock.h"
#include "tests/support/qx_ended.h"

// QX's command line run inside the test's process, as the program would
// run it from a fresh start, on a port and keys the test gives and the fake
// clock: its output collected as bytes, its end (however it ends) its exit
// code.
namespace test_support {

// Runs QX with the arguments (as typed after the program name, in UTF-8) in
// the current folder. file_size_limit, when not -1, is the most a file may
// grow to while it runs (a full disk), with SIGXFSZ ignored. output, when
// given, collects the output while it runs, for a test that looks at it (or
// empties it) on the way; the result then holds what is left in it. With
// columns, standard output is a terminal of that width, else a file.
QxEnded run_qx_in_process(const std::vector<std::string>& arguments, port::Port& port, FakeClock& clock,
                          dos::Keyboard& keys, long file_size_limit = -1, std::string* output = nullptr,
                          int columns = 0);

}  // namespace test_support
