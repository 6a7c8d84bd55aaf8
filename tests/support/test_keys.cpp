/*
 * Serves the scripted answers in order; an Esc that key_waiting has announced goes before them,
 * and once it is read no key waits again.
 */
#include "tests/support/test_keys.h"

namespace test_support {

bool TestKeys::key_waiting() {
  if (esc_given_ || !esc_when_ || !esc_when_()) return false;
  esc_due_ = true;
  return true;
}

dos::Key TestKeys::read_key() {
  if (esc_due_) {
    esc_due_ = false;
    esc_given_ = true;
    return {dos::KEY_ESC, false};
  }
  if (next_ < answers_.size()) return {static_cast<unsigned char>(answers_[next_++]), false};
  if (repeat_ && !answers_.empty()) return {static_cast<unsigned char>(answers_.back()), false};
  return {dos::KEY_ESC, false};
}

void TestKeys::read_line(char* buffer, int) { buffer[0] = '\0'; }

}  // namespace test_support
