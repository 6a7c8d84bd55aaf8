/*
 * Runs QX's main sequence inside the calling process under the test's fakes. A plain return and a
 * thrown ProgramEnded both become the one exit code. QX's state is reset before the run and its
 * program-end hook is cleared after it, both while the fakes are in force.
 */
#include "tests/support/qx_in_process.h"

#include "tests/support/fakes_in_force.h"
#include "tests/support/file_size_limit.h"
#include "tests/support/lines_at_rest.h"
#include "tests/support/program_end.h"
#include "transfer/front/main_sequence.h"
#include "transfer/link/link_state.h"
#include "transfer/run/program_end.h"
#include "transfer/run/run_state.h"

namespace test_support {
namespace {

// QX's state as a fresh start has it, in English.
void start_afresh(const std::vector<std::string>& arguments) {
  qx::start_run(qx::LANG_ENGLISH, arguments);
  qx::start_command();
  lines_at_rest();
}

}  // namespace

QxEnded run_qx_in_process(const std::vector<std::string>& arguments, port::Port& port, FakeClock& clock,
                          dos::Keyboard& keys, long file_size_limit, std::string* output, int columns) {
  QxEnded ended{-1, {}};
  std::string* sink = output != nullptr ? output : &ended.output;
  {
    const FakesInForce fakes(clock, port, keys, sink, columns);
    end_runs_by_throwing();
    start_afresh(arguments);
    try {
      // Made inside the try, so that a thrown end destroys it before the handler runs.
      const FileSizeLimit limit(file_size_limit);
      ended.exit_code = qx::main_sequence();
    } catch (const ProgramEnded& end) {
      ended.exit_code = end.code;
    }
    qx::set_program_end(nullptr);
  }
  // Without a caller's string the sink was ended.output itself, so there is nothing to copy.
  if (output != nullptr) ended.output = *output;
  return ended;
}

}  // namespace test_support
