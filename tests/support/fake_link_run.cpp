/*
 * Puts a whole fake link together, then runs the start of a command on it.
 */
#include "tests/support/fake_link_run.h"

#include "tests/support/lines_at_rest.h"
#include "transfer/link/link_state.h"

namespace test_support {

LinkRun::LinkRun(std::vector<Bytes> blocks, char answer)
    : handheld(std::move(blocks)),
      keyboard_(std::string(1, answer), [this] { return handheld.finished(); }, true),
      fakes_(clock, line_, keyboard_, &output) {
  // Waits on the clock that fakes_ has just installed.
  lines_at_rest();
  qx::start_command();
}

}  // namespace test_support
