/*
 * Checks the table that watch_lines writes, using a probe with scripted readings in place of a
 * port and a callback in place of the half-second wait. The callback gets the number of the
 * reading to come and moves the probe to it, so the tests run without delay and the text can be
 * compared exactly.
 */
#include "portcheck/line_watch.h"

#include <gtest/gtest.h>

#include <sstream>
#include <vector>

namespace portcheck {
namespace {

// The levels stand in the order of the table's columns: PC data, PC clock, handheld data, handheld
// clock.
constexpr LinkLines IDLE{false, true, false, true};
constexpr LinkLines HANDHELD_SENDS{false, true, true, false};
constexpr LinkLines PC_ANSWERS{true, false, true, false};

// Readings given in advance; await_reading moves on to the next one.
class ScriptedProbe : public LineProbe {
 public:
  explicit ScriptedProbe(std::vector<std::optional<LinkLines>> readings) : readings_(std::move(readings)) {}
  // at() throws past the end of the script, so a reading too many fails the test.
  std::optional<LinkLines> read_lines() override { return readings_.at(next_); }
  void advance_to(int reading) { next_ = static_cast<std::size_t>(reading); }

 private:
  std::vector<std::optional<LinkLines>> readings_;
  std::size_t next_ = 0;
};

TEST(LineWatchTest, ShowsEveryReadingAndMarksTheLinesThatChanged) {
  ScriptedProbe probe({IDLE, IDLE, HANDHELD_SENDS, std::nullopt, PC_ANSWERS});
  std::vector<int> awaited;
  std::ostringstream out;
  // Four waits make five readings, 0 to 4: the first is taken without a wait, and the last comes
  // at 4 * 0.5 = 2 s.
  watch_lines(probe, 4, [&](int reading) {
    awaited.push_back(reading);
    probe.advance_to(reading);
  }, out);
  EXPECT_EQ(awaited, (std::vector<int>{1, 2, 3, 4}));
  // A reading with nothing to read is compared past: the marks of the last
  // row say what changed since the reading before the gap.
  EXPECT_EQ(out.str(),
            "Lines:      read twice a second for 2 s; * marks a change\n"
            "              time  PC data  PC clock  handheld data  handheld clock\n"
            "                       (D0)      (D1)       (Select)     (Paper End)\n"
            "              0.0s      low      high            low            high\n"
            "              0.5s      low      high            low            high\n"
            "              1.0s      low      high           high*            low*\n"
            "              1.5s   no lines to read yet\n"
            "              2.0s     high*      low*          high             low\n");
}

TEST(LineWatchTest, ZeroSecondsReadsOnceWithoutWaiting) {
  ScriptedProbe probe({PC_ANSWERS});
  std::ostringstream out;
  watch_lines(probe, 0, [](int) { FAIL() << "no wait for a single reading"; }, out);
  EXPECT_NE(out.str().find("Lines:      read once\n"), std::string::npos);
  EXPECT_NE(out.str().find("              0.0s     high       low           high             low\n"), std::string::npos);
}

TEST(LineWatchTest, RowTimesCountHalfSeconds) {
  // The first 18 characters hold the time, aligned to the right: 7 half seconds are 3.5 s, and the
  // longer 12.5s takes one space less.
  EXPECT_EQ(line_row(7, IDLE, IDLE).substr(0, 18), "              3.5s");
  EXPECT_EQ(line_row(25, IDLE, IDLE).substr(0, 18), "             12.5s");
}

}  // namespace
}  // namespace portcheck
