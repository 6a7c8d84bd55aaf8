#pragma once
#include <chrono>
#include <functional>

// Waits for a condition that another process brings about: it is checked
// again and again, a millisecond apart, until it holds or the timeout has
// passed. The answer is whether it came to hold; no test waits a fixed time.
namespace test_support {

// interval: the time between two looks, longer for a look that itself costs
// a process (a tmux capture).
bool wait_for(const std::function<bool()>& condition, std::chrono::milliseconds timeout,
              std::chrono::milliseconds interval = std::chrono::milliseconds(1));

}  // namespace test_support
