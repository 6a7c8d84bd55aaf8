/*
 * Makes filler blocks and works out from a request the short reply that answers it.
 */
#include "tests/support/link_traffic.h"

#include <string>

#include "tests/support/test_data.h"

namespace test_support {
std::vector<std::uint8_t> filler_block(std::size_t length, unsigned seed) {
  const std::string bytes = filler(length, seed);
  return std::vector<std::uint8_t>(bytes.begin(), bytes.end());
}

std::vector<std::uint8_t> reply_to(const std::vector<std::uint8_t>& request) {
  unsigned sum = 0;
  for (std::uint8_t byte : request) sum += byte;
  const std::uint8_t first = request.empty() ? 0 : request[0];
  // For {1, 255} the sum is 256, so the reply is {0, 1, 1}.
  return {static_cast<std::uint8_t>(sum), static_cast<std::uint8_t>(sum >> 8), first};
}

}  // namespace test_support
