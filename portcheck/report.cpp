#include "portcheck/report.h"

#include <string>

namespace portcheck {

constexpr std::size_t LABEL_WIDTH = 12;

void report(std::ostream& out, std::string_view label, std::string_view text) {
  std::string head = std::string(label) + ":";
  if (head.size() < LABEL_WIDTH) head.resize(LABEL_WIDTH, ' ');
  out << head << text << '\n';
}

}  // namespace portcheck
