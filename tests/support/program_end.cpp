/*
 * Turns QX's program end into an exception that carries the code.
 */
#include "tests/support/program_end.h"

#include "transfer/run/program_end.h"

namespace test_support {

void end_runs_by_throwing() {
  qx::set_program_end([](int code) { throw ProgramEnded{code}; });
}

}  // namespace test_support
