#pragma once
#include <chrono>
#include <functional>

// Waits for a condition that another process brings about: it is checked
// again and again, a millisecond apart, until it holds or the timeout has
// passed. The answer is whether it came to hold; no test waits a fixed time.
namespace test_support {

bool wait_for(const std::function<bool()>& condition, std::chrono::milliseconds timeout);

}  // namespace test_support
