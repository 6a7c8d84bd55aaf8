/*
 * Accepts --help or --version only as the sole argument and in exact spelling, and prints the
 * version text that the build supplies through the QX_VERSION macro.
 */
#include "platform/dos/standard_options.h"

#include <cstdio>
#include <cstring>

namespace dos {

StandardOption standard_option(int argc, char** argv) {
  if (argc != 2) return StandardOption::none;
  if (std::strcmp(argv[1], "--help") == 0) return StandardOption::help;
  if (std::strcmp(argv[1], "--version") == 0) return StandardOption::version;
  return StandardOption::none;
}

const char* project_version() { return QX_VERSION; }

void print_version(const char* program) { std::printf("%s %s\n", program, project_version()); }

}  // namespace dos
