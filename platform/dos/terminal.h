#pragma once

// The controlling terminal while QX runs: keys are read in non-canonical mode
// without echo, and the settings it had are restored on every way out
// (normal end, any exit code, Ctrl-C, SIGTERM, SIGHUP).
namespace dos {

void terminal_start();  // no effect when standard input is not a terminal
void terminal_restore();

}  // namespace dos
