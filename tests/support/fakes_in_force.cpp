/*
 * Installs the four fakes in process-wide settings and clears those settings again at the end.
 */
#include "tests/support/fakes_in_force.h"

#include "platform/dos/console.h"
#include "platform/port/current_port.h"

namespace test_support {

FakesInForce::FakesInForce(dos::Clock& clock, port::Port& port, dos::Keyboard& keys, std::string* sink,
                           int columns) {
  dos::set_clock(&clock);
  port::set_port(&port);
  dos::set_keyboard(&keys);
  dos::console_capture(sink, columns);
}

// Null goes in, not the earlier values, so lifetimes must not overlap.
FakesInForce::~FakesInForce() {
  dos::console_capture(nullptr);
  dos::set_keyboard(nullptr);
  port::set_port(nullptr);
  dos::set_clock(nullptr);
}

}  // namespace test_support
