#pragma once

// The controlling terminal while QX runs: keys are read in non-canonical mode
// without echo, and the settings it had are restored on every way out
// (normal end, any exit code, Ctrl-C, SIGTERM, SIGHUP), each through
// leave_nothing_behind (way_out.h), which also deletes the part-file of a
// replacement in progress, whatever standard input is.
namespace dos {

void terminal_start();  // the terminal's part: no effect when standard input is not a terminal
void terminal_restore();

}  // namespace dos
