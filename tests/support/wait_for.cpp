#include "tests/support/wait_for.h"

#include <thread>

namespace test_support {

bool wait_for(const std::function<bool()>& condition, std::chrono::milliseconds timeout,
              std::chrono::milliseconds interval) {
  const auto deadline = std::chrono::steady_clock::now() + timeout;
  for (;;) {
    if (condition()) return true;
    if (std::chrono::steady_clock::now() >= deadline) return false;
    // The interval between two looks, which leaves the processor to the
    // process being waited for.
    std::this_thread::sleep_for(interval);
  }
}

}  // namespace test_support
