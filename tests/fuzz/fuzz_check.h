#pragma once
#include <cstdio>
#include <cstdlib>

namespace fuzz {

// Stops the fuzzer with a report when a property of the code under test
// does not hold: libFuzzer keeps the input that showed it.
[[noreturn]] inline void broken(const char* what) {
  std::fprintf(stderr, "fuzz check failed: %s\n", what);
  std::abort();
}
inline void check(bool holds, const char* what) {
  if (!holds) broken(what);
}

}  // namespace fuzz
