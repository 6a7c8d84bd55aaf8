/*
 * Writes the label padded to twelve characters and the text beside it, with further lines indented
 * alike; a longer label is kept whole and shifts only its first line.
 */
#include "portcheck/report.h"

#include <string>

namespace portcheck {

constexpr std::size_t LABEL_WIDTH = 12;

void report(std::ostream& out, std::string_view label, std::string_view text) {
  std::string head = std::string(label) + ":";
  if (head.size() < LABEL_WIDTH) head.resize(LABEL_WIDTH, ' ');
  for (;;) {
    const std::size_t end = text.find('\n');
    out << head << text.substr(0, end) << '\n';
    if (end == std::string_view::npos) return;
    text.remove_prefix(end + 1);
    head.assign(LABEL_WIDTH, ' ');
  }
}

}  // namespace portcheck
