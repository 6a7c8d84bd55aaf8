#pragma once
#include <cstddef>
#include <cstdint>
#include <vector>

// What the link tests send from end to end: blocks of filler, and for a run
// of requests answered at once the reply to each request.
namespace test_support {

// A block of length bytes of filler (test_data.h); seed tells blocks apart.
std::vector<std::uint8_t> filler_block(std::size_t length, unsigned seed);

// Three bytes that follow from the request: its sum, low and high, and its
// first byte.
std::vector<std::uint8_t> reply_to(const std::vector<std::uint8_t>& request);

}  // namespace test_support
