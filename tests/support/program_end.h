#pragma once

namespace test_support {

// Thrown instead of ending the program (qx::set_program_end), so that one
// run may end the way QX ends and the next run starts afresh.
struct ProgramEnded {
  int code;
};
void end_runs_by_throwing();
}  // namespace test_support
