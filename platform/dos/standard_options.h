#pragma once

// The two options that every program of the project answers the Linux way,
// each only when it stands alone on the command line, so that any other
// command line keeps its meaning (a PC file named --help is still .\--help).
namespace dos {

enum class StandardOption { none, help, version };

StandardOption standard_option(int argc, char** argv);

// The project's version, set once in CMake.
const char* project_version();
// "PROGRAM VERSION" and a line end on standard output.
void print_version(const char* program);

}  // namespace dos
