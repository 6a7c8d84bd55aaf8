/*
 * Runs a child process to its end within one bounded wait, and reports its output with its exit
 * code, or with -1 after stopping it.
 */
#include "tests/support/qx_program.h"

#include "tests/support/patience.h"

namespace test_support {

QxEnded await_end(Process& program) {
  if (!program.wait(PATIENCE)) {
    program.stop();
    return {-1, program.output()};
  }
  return {program.exit_code(), program.output()};
}

QxEnded run_program(const ProcessOptions& options, std::string_view input) {
  Process program(options);
  program.write_input(input);
  // Closed before the wait, so that a child reading to the end of its input can finish.
  program.close_input();
  return await_end(program);
}

}  // namespace test_support
