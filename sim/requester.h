#pragma once
#include <cstdint>
#include <istream>
#include <ostream>
#include <string>
#include <vector>

#include "sim/exchange.h"

// The handheld as the requester, driving QX in server mode: each request
// of a script is one exchange, told in one line on standard output.
namespace sim {

// Runs the given lines, or when there are none the lines of input, in
// order, telling each outcome on out and each line that is no request on
// log. Returns the number of requests that failed (a broken exchange, an
// answer that makes no sense, a local file that cannot be read, a line that
// is not a request).
unsigned run_requests(Exchanger& exchanger, const std::vector<std::string>& lines,
                      std::istream& input, std::uint16_t block_size, std::ostream& out,
                      std::ostream& log);

}  // namespace sim
