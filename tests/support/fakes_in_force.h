#pragma once
#include <string>

#include "platform/dos/clock.h"
#include "platform/dos/keyboard.h"
#include "platform/port/port.h"

// For its lifetime, the clock, the port and the keyboard a test gives are the
// ones QX uses, and the console's output goes to sink (a terminal of that
// width with columns, else a file); at its end QX's own are back.
namespace test_support {

class FakesInForce {
 public:
  FakesInForce(dos::Clock& clock, port::Port& port, dos::Keyboard& keys, std::string* sink, int columns = 0);
  ~FakesInForce();
  FakesInForce(const FakesInForce&) = delete;
  FakesInForce& operator=(const FakesInForce&) = delete;
};

}  // namespace test_support
