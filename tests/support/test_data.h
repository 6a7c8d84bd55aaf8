#pragma once
#include <cstddef>
#include <string>

// File contents for transfers: bytes of every value in an order that does
// not repeat within a block, so that a block lost, doubled or moved shows.
namespace test_support {

inline std::string filler(std::size_t size, unsigned seed = 12345) {
  std::string bytes(size, 0);
  unsigned value = seed;
  for (char& byte : bytes) {
    value = value * 1103515245u + 12345u;
    byte = static_cast<char>(value >> 16);
  }
  return bytes;
}

}  // namespace test_support
