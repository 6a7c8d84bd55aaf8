/*
 * Runs a test's part with a given port and a keyboard of its own set as the current ones, and
 * takes both away again afterwards. The cable variant only opens its end of the cable file and
 * hands it on as the port.
 */
#include "tests/support/cable_end.h"

#include "platform/port/current_port.h"
#include "platform/port/port.h"
#include "tests/support/test_keys.h"
#include "transfer/link/exchange.h"

namespace test_support {
namespace {

// The port and the keyboard in force while the part runs, however it ends.
struct InForce {
  InForce(port::Port& line, dos::Keyboard& keys) {
    port::set_port(&line);
    dos::set_keyboard(&keys);
  }
  ~InForce() {
    dos::set_keyboard(nullptr);
    port::set_port(nullptr);
  }
  InForce(const InForce&) = delete;
  InForce& operator=(const InForce&) = delete;
};

}  // namespace

int run_at_cable_end(const std::string& cable, port::CableEnd end, std::chrono::seconds limit,
                     const std::function<void()>& part) {
  port::CablePort line(cable, end);
  return run_at_port(line, limit, part);
}

int run_at_port(port::Port& line, std::chrono::seconds limit, const std::function<void()>& part) {
  const auto deadline = std::chrono::steady_clock::now() + limit;
  // No keys are typed; the function given here turns true once the deadline has passed.
  TestKeys bound("", [deadline] { return std::chrono::steady_clock::now() >= deadline; });
  // Declared last so that it is destroyed first: the current port and keyboard are reset before
  // the keyboard object goes.
  const InForce in_force(line, bound);
  return qx::set_fail_point(part);
}

}  // namespace test_support
