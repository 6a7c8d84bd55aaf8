#pragma once
#include <cstdio>
#include <cstdlib>

// A property that the fakes of the test support require of the code under
// test (a well-framed block, an end to every wait). When it does not hold the
// process stops with a report: a test fails, a fuzzer keeps the input.
namespace test_support {

[[noreturn]] inline void broken(const char* what) {
  std::fprintf(stderr, "check failed: %s\n", what);
  std::abort();
}
inline void check(bool holds, const char* what) {
  if (!holds) broken(what);
}

}  // namespace test_support
