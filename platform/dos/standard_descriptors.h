#pragma once

// Standard input, output and error as a program of this project finds them.
namespace dos {

// Opens /dev/null on each of descriptors 0, 1 and 2 that is closed, so that
// no file the program opens later becomes one of them: a received file on
// descriptor 1 would take in the program's own output. Called first in
// main, before anything else is opened. A /dev/null that cannot be opened
// there ends the program with exit code 2.
void open_closed_standard_descriptors();

}  // namespace dos
