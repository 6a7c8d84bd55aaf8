#pragma once
#include <stdexcept>

// What the simulated Corvantix cannot do, in one line: thrown where it is
// found and told where the line is written (its main, a request's output
// line), as QX does with a port it cannot use.
namespace sim {

struct Failure : std::runtime_error {
  using std::runtime_error::runtime_error;
};

}  // namespace sim
