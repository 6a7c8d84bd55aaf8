#pragma once
#include <chrono>

namespace test_support {

// How long a test waits for another process to do its part: long enough
// for a loaded machine with two cores under the sanitizers; a test that
// passes waits only as long as the condition takes.
constexpr std::chrono::seconds PATIENCE{240};

}  // namespace test_support
