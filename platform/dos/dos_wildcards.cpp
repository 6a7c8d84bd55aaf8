#include "platform/dos/dos_wildcards.h"

#include <array>
#include <cstddef>

#include "platform/dos/fold_upper.h"

namespace dos {
namespace {

constexpr std::size_t BASE_CHARS = 8;
constexpr std::size_t EXTENSION_CHARS = 3;

// A name as DOS keeps it in a directory: base and extension padded with
// blanks to 8 and 3 characters, folded. In a pattern "*" fills the rest of
// its part with "?", and a "?" then also matches the padding, so it stands
// for one character or none at the end of its part.
using PaddedName = std::array<unsigned char, BASE_CHARS + EXTENSION_CHARS>;

// Fills one part from text up to its next "." and returns where that ends.
std::size_t pad_part(std::string_view text, std::size_t at, unsigned char* part, std::size_t width) {
  std::size_t filled = 0;
  for (; at < text.size() && text[at] != '.'; ++at) {
    if (filled == width) continue;  // DOS ignores what passes the part's width
    if (text[at] == '*') {
      while (filled < width) part[filled++] = '?';
    } else {
      part[filled++] = fold_upper(static_cast<unsigned char>(text[at]));
    }
  }
  return at;
}

PaddedName padded(std::string_view name) {
  PaddedName out;
  out.fill(' ');
  if (name == "." || name == "..") {  // the extension of these is blank
    for (std::size_t i = 0; i < name.size(); ++i) out[i] = '.';
    return out;
  }
  std::size_t at = pad_part(name, 0, out.data(), BASE_CHARS);
  if (at < name.size()) pad_part(name, at + 1, out.data() + BASE_CHARS, EXTENSION_CHARS);
  return out;
}

}  // namespace

bool has_wildcard(std::string_view name) {
  return name.find_first_of("?*") != std::string_view::npos;
}

bool dos_name_matches(std::string_view pattern, std::string_view dos_name) {
  if (pattern.empty() || dos_name.empty()) return false;
  const PaddedName want = padded(pattern);
  const PaddedName have = padded(dos_name);
  for (std::size_t i = 0; i < want.size(); ++i) {
    if (want[i] != '?' && want[i] != have[i]) return false;
  }
  return true;
}

}  // namespace dos
