#include "tests/support/link_traffic.h"

namespace test_support {
std::vector<std::uint8_t> filler(std::size_t length, unsigned seed) {
  std::vector<std::uint8_t> bytes(length);
  for (std::size_t i = 0; i < length; ++i) bytes[i] = static_cast<std::uint8_t>(i * 31 + seed + (i >> 8));
  return bytes;
}

std::vector<std::uint8_t> reply_to(const std::vector<std::uint8_t>& request) {
  unsigned sum = 0;
  for (std::uint8_t byte : request) sum += byte;
  const std::uint8_t first = request.empty() ? 0 : request[0];
  return {static_cast<std::uint8_t>(sum), static_cast<std::uint8_t>(sum >> 8), first};
}

}  // namespace test_support
