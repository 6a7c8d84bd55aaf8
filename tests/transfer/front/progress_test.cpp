// The progress count after the status line, collected from the console with
// a clock that the test moves.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "platform/dos/console.h"
#include "tests/support/expected_output.h"
#include "tests/support/fake_clock.h"
#include "transfer/console/console_output.h"
#include "transfer/console/messages.h"
#include "transfer/console/progress.h"

namespace {

using namespace qx;

std::string backs(std::size_t n) { return std::string(n, '\b'); }
// What takes a count of n characters off the line.
std::string erasure(std::size_t n) { return backs(n) + std::string(n, ' ') + backs(n); }

class Progress : public ::testing::Test {
 protected:
  void SetUp() override {
    language = LANG_ENGLISH;
    dos::set_clock(&clock);
    terminal(80);
    write_text("\r");  // each test starts at the beginning of a line
    take();
  }
  void TearDown() override {
    erase_progress();
    dos::console_capture(nullptr);
    dos::set_clock(nullptr);
  }
  // The console as a terminal of that width, 0 as a file.
  void terminal(int columns) { dos::console_capture(&out, columns); }
  std::string take() { return std::exchange(out, {}); }

  // Moves the clock on to the tick, or by ticks.
  void at_tick(std::uint32_t tick) { pass(tick - clock.ticks()); }
  void pass(std::uint32_t ticks) { clock.advance(std::uint64_t{ticks} * test_support::FakeClock::STEPS_PER_TICK); }

  // Shortly before the tick count wraps at 2^32.
  test_support::FakeClock clock{0xFFFFFFF0u};
  std::string out;
};

// The bytes, the rate and the time left, from the clock QX uses; the tick
// count wraps at 2^32 between the start and the first rate.
TEST_F(Progress, TheCountTellsTheBytesDoneOfTheSizeTheRateAndTheTimeLeft) {
  struct Step {
    std::uint32_t size;
    std::uint32_t ticks;  // after the start
    std::uint32_t done;
    std::string at_start;
    std::string later;
  };
  const std::vector<Step> steps = {
      {1048576, 182, 524288, " 0% 0 B of 1.0 MiB", " 50% 512 KiB of 1.0 MiB, 51 KiB/s, 0:10 left"},
      {104857600, 18206, 10485760, " 0% 0 B of 100 MiB", " 10% 10 MiB of 100 MiB, 10 KiB/s, 2:30:00 left"},
      {1000, 2, 500, " 0% 0 B of 1000 B", " 50% 500 B of 1000 B, 4.4 KiB/s, 0:01 left"},
      {20000, 91, 9728, " 0% 0 B of 19 KiB", " 48% 9.5 KiB of 19 KiB, 1.9 KiB/s, 0:06 left"},
  };
  for (const Step& step : steps) {
    SCOPED_TRACE(step.later);
    start_progress(step.size);
    EXPECT_EQ(take(), step.at_start);
    pass(step.ticks);
    advance_progress(step.done);
    EXPECT_EQ(take(), backs(step.at_start.size()) + step.later);
    erase_progress();
    EXPECT_EQ(take(), erasure(step.later.size()));
  }
}

// A narrow line, where the percentage alone fits.
TEST_F(Progress, RewritesOnlyAChangedCountAndNoSoonerThanTwoTicksAfterTheLast) {
  terminal(10);
  struct Step {
    std::uint32_t tick;
    std::uint32_t done;
    std::string written;
  };
  // The tick count wraps at 2^32 in the middle: the rate still holds.
  const std::uint32_t start = 0xFFFFFFFFu;
  const std::vector<Step> steps = {
      {start, 0, " 0%"},
      {0, 500, ""},                        // one tick later: too soon
      {1, 500, backs(3) + " 50%"},         // two ticks later
      {2, 600, ""},                        // too soon again
      {3, 509, ""},                        // still 50%: nothing to rewrite
      {40, 599, backs(4) + " 59%"},        // a long pause writes at once
      {41, 1000, ""},
      {42, 1000, backs(4) + " 100%"},
      {90, 1000, ""},
  };
  at_tick(start);
  start_progress(1000);
  EXPECT_EQ(take(), steps[0].written);
  for (std::size_t i = 1; i < steps.size(); ++i) {
    SCOPED_TRACE("step " + std::to_string(i));
    at_tick(steps[i].tick);
    advance_progress(steps[i].done);
    EXPECT_EQ(take(), steps[i].written);
  }
  erase_progress();
  EXPECT_EQ(take(), erasure(5));
}

TEST_F(Progress, TheCountLeavesTheLineBeforeAnyOtherText) {
  const std::vector<std::pair<std::string, std::function<void()>>> writers = {
      {"... successful\r\n", [] { print_message(MSG_SUCCESSFUL); }},
      {" - Failed: ", [] { print_message(MSG_FAILED); }},
      {test_support::cleared(), [] { clear_line(); }},
      {"\r\n", [] { new_line(); }},
      {"NAME", [] { write_text("NAME"); }},
  };
  terminal(28);  // room for the percentage alone
  for (const auto& [text, write] : writers) {
    SCOPED_TRACE(text);
    show_status(MSG_TRANSMITTING);
    write_text("REPORT.TXT");
    start_progress(4000);
    pass(PROGRESS_TICKS);
    advance_progress(1000);
    write();
    EXPECT_EQ(take(), test_support::cleared() + "Transmitting REPORT.TXT 0%" + backs(3) + " 25%" +
                          erasure(4) + text);
    // The file's count has ended with it: nothing more shows, nothing is
    // taken off twice.
    pass(PROGRESS_TICKS);
    advance_progress(4000);
    erase_progress();
    write_text("");
    EXPECT_EQ(take(), "");
  }
}

TEST_F(Progress, ACountThatNoLongerFitsIsTakenOffInsteadOfWrapping) {
  // " 0%" and " 50%" end before column 80; " 100%" would reach it.
  const std::string line = "\r" + std::string(75, 'x');
  write_text(line);
  start_progress(2);
  pass(PROGRESS_TICKS);
  advance_progress(1);
  pass(PROGRESS_TICKS);
  advance_progress(2);
  erase_progress();
  EXPECT_EQ(take(), line + " 0%" + backs(3) + " 50%" + erasure(4));
}

TEST_F(Progress, NothingShowsWhereNoCountBelongs) {
  struct Case {
    const char* what;
    int columns;            // 0: standard output is a file
    std::string line;       // the status line so far
    std::uint32_t size;
  };
  const std::vector<Case> cases = {
      {"redirected output", 0, "Receiving BIG.DAT", 100000},
      {"an empty file", 80, "Receiving EMPTY.DAT", 0},
      {"no room before the last column", 80, std::string(77, 'x'), 100},
      {"a tab leaving no room", 40, std::string(33, 'x') + "\t", 100},
      {"a line already wrapped", 80, std::string(81, 'x'), 100},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    terminal(c.columns);
    write_text("\r" + c.line);
    start_progress(c.size);
    for (std::uint32_t tick = 1; tick <= 3; ++tick) {
      pass(PROGRESS_TICKS);
      advance_progress(c.size / 3 * tick);
    }
    print_message(MSG_SUCCESSFUL);
    EXPECT_EQ(take(), "\r" + c.line + "... successful\r\n");
  }
}

TEST_F(Progress, TheColumnFollowsLineEndsBackspacesAndTabs) {
  // Each line leaves the cursor in column 76: " 0%" fits, one more column
  // would not.
  const std::vector<std::string> lines = {
      "old text\r" + std::string(76, 'x'),
      "first line\r\n" + std::string(76, 'x'),
      std::string(78, 'x') + "\b\b",
      "\t" + std::string(68, 'x'),
      "\a" + std::string(76, 'x'),
  };
  for (const std::string& line : lines) {
    SCOPED_TRACE(line);
    write_text("\r");
    take();
    write_text(line);
    start_progress(10);
    erase_progress();
    EXPECT_EQ(take(), line + " 0%" + erasure(3));
    write_text("\r" + line + "y");
    start_progress(10);
    erase_progress();
    EXPECT_EQ(take(), "\r" + line + "y");
  }
}

}  // namespace
