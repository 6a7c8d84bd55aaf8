/*
 * Reports a key as waiting once its condition holds, until read_key has been called.
 */
#include "tests/support/esc_when.h"

namespace test_support {

dos::Key EscWhen::read_key() {
  pressed_ = true;
  return {dos::KEY_ESC, false};
}

bool EscWhen::key_waiting() { return !pressed_ && due_(); }

void EscWhen::read_line(char* buffer, int) { buffer[0] = '\0'; }

}  // namespace test_support
