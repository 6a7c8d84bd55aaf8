#pragma once
#include <cstddef>
#include <cstdint>
#include <vector>

// What the link tests send from end to end: blocks of filler, and the
// requests of a run of requests answered at once with the reply to each.
namespace test_support {

// length bytes, each unlike its neighbours and the byte 256 places on, so
// that a byte lost, doubled or moved shows; seed tells blocks apart.
std::vector<std::uint8_t> filler(std::size_t length, unsigned seed);

// The request of a round: the size of a request of QX's protocol.
std::vector<std::uint8_t> request_of(int round);
// Three bytes that only that request gives: its sum and its first byte.
std::vector<std::uint8_t> reply_to(const std::vector<std::uint8_t>& request);

}  // namespace test_support
