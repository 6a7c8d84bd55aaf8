/*
 * Turns raw fuzz input into length-prefixed blocks, and rewrites received names in place so that
 * they stay under the current folder.
 */
#include "tests/fuzz/fuzz_support.h"

#include <algorithm>

namespace fuzz {
namespace {

bool is_separator(std::uint8_t c) { return c == '\\' || c == '/'; }
bool is_letter(std::uint8_t c) { return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z'); }

}  // namespace

std::vector<Bytes> split_blocks(const std::uint8_t* data, std::size_t size) {
  std::vector<Bytes> blocks;
  std::size_t at = 0;
  while (size - at >= 2) {
    const std::size_t wanted = data[at] | static_cast<std::size_t>(data[at + 1]) << 8;
    at += 2;
    // at never passes size, so the unsigned subtractions cannot wrap; a lone last byte is dropped.
    const std::size_t length = std::min(wanted, size - at);
    blocks.emplace_back(data + at, data + at + length);
    at += length;
  }
  return blocks;
}

void confine_name(std::uint8_t* field, std::size_t available) {
  std::size_t length = 0;
  while (length < available && field[length] != 0) ++length;
  std::string name(reinterpret_cast<const char*>(field), length);
  // Repeats because one removal can expose another prefix: "C:\D:/x" becomes "\D:/x", "D:/x",
  // "/x", then "x".
  for (;;) {
    if (!name.empty() && is_separator(static_cast<std::uint8_t>(name[0]))) {
      name.erase(0, 1);
    } else if (name.size() >= 2 && name[1] == ':' && is_letter(static_cast<std::uint8_t>(name[0]))) {
      name.erase(0, 2);
    } else {
      break;
    }
  }
  std::size_t start = 0;
  // end also takes name.size(), so the last component is checked without a trailing separator.
  for (std::size_t end = 0; end <= name.size(); ++end) {
    if (end < name.size() && !is_separator(static_cast<std::uint8_t>(name[end]))) continue;
    if (end - start == 2 && name.compare(start, 2, "..") == 0) name.replace(start, 2, "__");
    start = end + 1;
  }
  // The name never grows, so it fits its old bytes; zeros fill what it gave up.
  std::fill(field, field + length, 0);
  std::copy(name.begin(), name.end(), field);
}

}  // namespace fuzz
