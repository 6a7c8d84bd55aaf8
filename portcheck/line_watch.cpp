/*
 * Prints a table of the four line levels that grows while a person watches. watch_lines writes the
 * heading, takes reading 0 at once and waits through the callback before each later one; line_row
 * turns a reading into a row. The heading and the rows share the same column widths, so a change
 * to one width moves both.
 */
#include "portcheck/line_watch.h"

#include <cstdio>

#include "portcheck/report.h"

namespace portcheck {
namespace {

constexpr const char* INDENT = "            ";
constexpr int TIME_WIDTH = 6;
constexpr int LEVEL_WIDTHS[] = {10, 10, 15, 16};

// A text as wide as its column or wider comes back whole, which also keeps the subtraction from
// wrapping below zero.
std::string right_aligned(const std::string& text, int width) {
  return text.size() >= static_cast<std::size_t>(width) ? text : std::string(width - text.size(), ' ') + text;
}

// The last character of the column belongs to the mark, so levels line up with or without it:
// width 10 gives five spaces, "high" and "*".
std::string level(bool high, bool changed, int width) {
  return right_aligned(high ? "high" : "low", width - 1) + (changed ? "*" : " ");
}

std::string time_of(int reading) {
  char text[16];
  // At two readings a second, reading 3 gives 3 / 2 = 1 and 3 % 2 * 5 = 5, so "1.5s". The single
  // decimal is exact only while the rate divides ten.
  std::snprintf(text, sizeof text, "%d.%ds", reading / READINGS_PER_SECOND,
                reading % READINGS_PER_SECOND * (10 / READINGS_PER_SECOND));
  return right_aligned(text, TIME_WIDTH);
}

}  // namespace

std::string line_row(int reading, const std::optional<LinkLines>& now, const std::optional<LinkLines>& before) {
  std::string row = INDENT + time_of(reading);
  if (!now) return row + "   no lines to read yet";
  const bool levels[] = {now->pc_data, now->pc_clock, now->handheld_data, now->handheld_clock};
  // With no earlier reading each level is compared with itself, so the first row bears no mark.
  const bool earlier[] = {before ? before->pc_data : now->pc_data, before ? before->pc_clock : now->pc_clock,
                          before ? before->handheld_data : now->handheld_data,
                          before ? before->handheld_clock : now->handheld_clock};
  for (int line = 0; line < 4; ++line) row += level(levels[line], levels[line] != earlier[line], LEVEL_WIDTHS[line]);
  return row.substr(0, row.find_last_not_of(' ') + 1);
}

void watch_lines(LineProbe& probe, int last, const std::function<void(int)>& await_reading, std::ostream& out) {
  report(out, "Lines",
         last == 0 ? std::string("read once")
                   : "read twice a second for " + std::to_string(last / READINGS_PER_SECOND) + " s; * marks a change");
  out << INDENT << right_aligned("time", TIME_WIDTH) << right_aligned("PC data ", LEVEL_WIDTHS[0])
      << right_aligned("PC clock ", LEVEL_WIDTHS[1]) << right_aligned("handheld data ", LEVEL_WIDTHS[2])
      << right_aligned("handheld clock", LEVEL_WIDTHS[3] - 1) << '\n'
      << INDENT << right_aligned("", TIME_WIDTH) << right_aligned("(D0) ", LEVEL_WIDTHS[0])
      << right_aligned("(D1) ", LEVEL_WIDTHS[1]) << right_aligned("(Select) ", LEVEL_WIDTHS[2])
      << right_aligned("(Paper End)", LEVEL_WIDTHS[3] - 1) << '\n';
  std::optional<LinkLines> before;
  for (int reading = 0; reading <= last; ++reading) {
    if (reading > 0) await_reading(reading);
    const std::optional<LinkLines> now = probe.read_lines();
    out << line_row(reading, now, before) << std::endl;  // a person watches it live
    // An empty reading leaves the last real one in place, so the marks after a gap show what
    // changed across it.
    if (now) before = now;
  }
}

}  // namespace portcheck
