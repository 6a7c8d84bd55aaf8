#pragma once
#include <functional>
#include <optional>
#include <ostream>
#include <string>

#include "portcheck/line_probe.h"

// The lines read again and again, one row a reading, so that a person sees
// them change when the handheld's transfer program starts.
namespace portcheck {

constexpr int READINGS_PER_SECOND = 2;

// One row: the time of the reading and the four levels, a "*" beside each
// level that differs from the reading before.
std::string line_row(int reading, const std::optional<LinkLines>& now, const std::optional<LinkLines>& before);

// Writes the heading and the rows of readings 0 to last; before reading n
// (from 1 on) it calls await_reading(n), which returns at that reading's time.
void watch_lines(LineProbe& probe, int last, const std::function<void(int)>& await_reading, std::ostream& out);

}  // namespace portcheck
