#pragma once
#include <ostream>
#include <string_view>

// The check's report: one "Label:" line for each thing looked at, the labels
// in one column so that a person reads down the findings.
namespace portcheck {

// A text of several lines ("\n" between them) goes on under the first.
void report(std::ostream& out, std::string_view label, std::string_view text);

}  // namespace portcheck
