#pragma once
#include <chrono>
#include <functional>
#include <thread>

// A wait for something that no descriptor announces (a tmux pane's content,
// a file another process writes): the condition is checked again every
// 20 ms until it holds or the deadline passes.
namespace test_support {

// Long enough for a loaded machine with two cores under the sanitizers; a
// test that passes waits only as long as the condition takes.
constexpr std::chrono::seconds PATIENCE{240};

// Whether the condition came to hold within timeout.
inline bool eventually(const std::function<bool()>& condition, std::chrono::milliseconds timeout = PATIENCE) {
  const auto deadline = std::chrono::steady_clock::now() + timeout;
  for (;;) {
    if (condition()) return true;
    if (std::chrono::steady_clock::now() >= deadline) return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(20));  // the step between two checks
  }
}

}  // namespace test_support
