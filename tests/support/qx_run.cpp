/*
 * Runs QX's main sequence in this process on a LinkRun, with the language, command tail and exit
 * code set through QX's globals first. The result takes its exit code from the return value or
 * from a thrown ProgramEnded.
 */
#include "tests/support/qx_run.h"

#include "tests/support/fake_link_run.h"
#include "tests/support/program_end.h"
#include "tests/support/sandbox.h"
#include "transfer/front/command_line.h"
#include "transfer/front/messages.h"

namespace test_support {

const std::string& fresh_folder() {
  sandbox().restore();
  return sandbox().path();
}

QxRun run_qx(const std::string& tail, std::vector<Bytes> blocks, char answer) {
  end_runs_by_throwing();
  qx::language = qx::LANG_ENGLISH;
  QxRun result;
  {
    LinkRun run(std::move(blocks), answer);
    qx::command_tail = tail;
    qx::exit_code = 0;
    try {
      result.exit_code = qx::main_sequence();
    } catch (const ProgramEnded& end) {
      result.exit_code = end.code;
    }
    // Output and blocks belong to run, so they are copied before its scope closes, after a thrown
    // end too.
    result.output = run.output;
    result.passed = run.handheld.passed();
  }
  return result;
}

std::vector<Bytes> sent_by_pc(const QxRun& run) {
  std::vector<Bytes> sent;
  for (const auto& block : run.passed) {
    if (block.from_pc) sent.push_back(block.data);
  }
  return sent;
}

}  // namespace test_support
