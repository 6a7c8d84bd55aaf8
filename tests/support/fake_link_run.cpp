#include "tests/support/fake_link_run.h"

#include "platform/dos/console.h"
#include "platform/port/current_port.h"
#include "transfer/link/line.h"
#include "transfer/link/link_state.h"

namespace test_support {

LinkRun::LinkRun(std::vector<Bytes> blocks, char answer)
    : handheld(std::move(blocks)), keyboard_(std::string(1, answer), [this] { return handheld.finished(); }, true) {
  dos::set_clock(&clock);
  port::set_port(&line_);
  dos::set_keyboard(&keyboard_);
  dos::console_capture(&output);
  qx::delay_ticks(qx::TURNAROUND_TICKS);  // lines at rest, no turnaround owed
  qx::start_command();
}

LinkRun::~LinkRun() {
  dos::console_capture(nullptr);
  dos::set_keyboard(nullptr);
  port::set_port(nullptr);
  dos::set_clock(nullptr);
}

}  // namespace test_support
