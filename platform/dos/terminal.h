#pragma once

// The controlling terminal while QX runs: keys are read in non-canonical mode
// without echo, and the settings it had are restored on every way out
// (normal end, any exit code, Ctrl-C, SIGTERM, SIGHUP). The handlers of the
// signals that end the program also delete the part-file of a replacement
// in progress (dos_replacement.h), whatever standard input is.
namespace dos {

void terminal_start();  // the terminal's part: no effect when standard input is not a terminal
void terminal_restore();

}  // namespace dos
