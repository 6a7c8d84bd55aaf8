#pragma once
#include <string>
#include <vector>

#include "tests/support/test_keys.h"
#include "transfer/front/console_report.h"
#include "tests/support/block_handheld.h"
#include "tests/support/fake_clock.h"
#include "tests/support/fake_line.h"
#include "tests/support/fakes_in_force.h"

namespace test_support {

// A run of QX on the fake line: the clock, the line and the keyboard in
// force for its lifetime, the console's output collected, and the link's
// state as a command leaves it at its start. Every overwrite question gets
// the answer letter; once the handheld has given all its blocks one Esc
// waits, so that every run ends.
class LinkRun {
 public:
  LinkRun(std::vector<Bytes> blocks, char answer);
  LinkRun(const LinkRun&) = delete;
  LinkRun& operator=(const LinkRun&) = delete;

  BlockHandheld handheld;
  FakeClock clock;
  std::string output;

 private:
  FakeLine line_{clock, handheld};
  qx::ReportInForce report_{qx::console_report()};
  TestKeys keyboard_;
  FakesInForce fakes_;  // last: in force once the rest exists, gone before it
};

}  // namespace test_support
