#pragma once
#include <string>
#include <vector>

// QX's progress counts found in what it wrote to a terminal.
namespace front_test {

// The stream with its counts taken out (each a percentage and the details
// after it), and the percentages that each
// file's count showed. A count is rewritten by backing over exactly its own
// length and ends with as many backspaces, blanks and backspaces; anything
// else is no count of QX and stays in the stream, where a comparison finds
// it.
struct Stripped {
  std::string text;
  std::vector<std::vector<int>> shown;
};
Stripped strip_counts(const std::string& raw);

// Whether each count starts at 0% and rises to at most 100%.
bool counts_rise(const std::vector<int>& count);

// A pseudo-terminal's output with its line ends as QX wrote them: the
// terminal turns each CR LF into CR CR LF.
std::string as_written(std::string stream);

}  // namespace front_test
