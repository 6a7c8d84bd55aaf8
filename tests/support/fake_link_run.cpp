#include "tests/support/fake_link_run.h"

#include "platform/dos/console.h"
#include "transfer/link/exchange.h"
#include "transfer/link/line.h"

namespace test_support {

bool EscWhenDoneKeyboard::key_waiting() {
  if (esc_given_ || !handheld_.finished()) return false;
  esc_due_ = true;
  return true;
}

dos::Key EscWhenDoneKeyboard::read_key() {
  if (esc_due_) {
    esc_due_ = false;
    esc_given_ = true;
    return {dos::KEY_ESC, false};
  }
  return {static_cast<unsigned char>(answer_), false};
}

void EscWhenDoneKeyboard::read_line(char* buffer, int) { buffer[0] = '\0'; }

// ---- one run on the fake line

LinkRun::LinkRun(std::vector<Bytes> blocks, char answer) : handheld(std::move(blocks)), keyboard_(handheld, answer) {
  dos::set_clock(&clock);
  port::set_port(&line_);
  dos::set_keyboard(&keyboard_);
  dos::console_capture(&output);
  qx::delay_ticks(qx::TURNAROUND_TICKS);  // lines at rest, no turnaround owed
  qx::user_aborted = false;
  qx::transfer_handle = qx::NO_HANDLE;
}

LinkRun::~LinkRun() {
  dos::console_capture(nullptr);
  dos::set_keyboard(nullptr);
  port::set_port(nullptr);
  dos::set_clock(nullptr);
}

}  // namespace test_support
