#pragma once
#include <string>

// How one run of QX ended, whether it ran in the test's process or as a
// program (as another program of the tree ends too): its exit code and its
// standard output, as bytes.
namespace test_support {

struct QxEnded {
  int exit_code;
  std::string output;
};

}  // namespace test_support
