#pragma once

// The one way the program ends, from any layer: a question given up, a
// fence that cannot be set, the command line's usage, the end of the run.
namespace qx {

// Ends the program with code: removes the part-file of a replacement in
// progress, restores the terminal, releases the port.
[[noreturn]] void end_program(int code);
// The fuzzers run the command line many times in one process: a replacement
// ends the run instead of the program (it must not return; it throws).
// nullptr restores the exit.
using ProgramEnd = void (*)(int code);
void set_program_end(ProgramEnd replacement);

}  // namespace qx
