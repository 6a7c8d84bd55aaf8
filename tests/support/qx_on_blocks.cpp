#include "tests/support/qx_on_blocks.h"

#include "tests/support/fake_line.h"
#include "tests/support/qx_in_process.h"
#include "tests/support/sandbox.h"
#include "tests/support/test_keys.h"

namespace test_support {

const std::string& fresh_folder() {
  sandbox().restore();
  return sandbox().path();
}

QxOnBlocks run_qx_on_blocks(const std::string& tail, std::vector<Bytes> blocks, char answer) {
  BlockHandheld handheld(std::move(blocks));
  FakeClock clock;
  FakeLine line(clock, handheld);
  TestKeys keys(std::string(1, answer), [&handheld] { return handheld.finished(); }, true);
  const QxEnded ended = run_qx_in_process({tail}, line, clock, keys);
  return {ended, handheld.passed()};
}

std::vector<Bytes> sent_by_pc(const QxOnBlocks& run) {
  std::vector<Bytes> sent;
  for (const auto& block : run.passed) {
    if (block.from_pc) sent.push_back(block.data);
  }
  return sent;
}

}  // namespace test_support
