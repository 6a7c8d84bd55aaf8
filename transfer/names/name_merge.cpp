// The destination name part derived from a pattern and a source name part,
// as DOS derives the target of a copy.
#include <string>

#include "transfer/names/names.h"

namespace qx {

bool merge_name(const char* pattern, const char* name, char* out, std::size_t out_capacity) {
  std::string merged;
  std::string_view source(name);
  std::size_t at = 0;  // never moves past the end of the source
  auto next_dot = [&source](std::size_t from) {
    std::size_t dot = source.find('.', from);
    return dot == std::string_view::npos ? source.size() : dot;
  };
  for (const char* p = pattern; *p != '\0'; ++p) {
    if (*p == '?') {
      if (at == source.size()) break;  // the name is used up: the result ends
      if (source[at] != '.') merged += source[at++];
    } else if (*p == '*') {
      std::size_t end = next_dot(at);
      merged.append(source.substr(at, end - at));
      at = end;
      while (p[1] != '\0' && p[1] != '.') ++p;
    } else if (*p == '.') {
      merged += '.';
      at = std::min(next_dot(at) + 1, source.size());
    } else {
      merged += *p;
      if (at < source.size() && source[at] != '.') ++at;
    }
  }
  bool fits = merged.size() < out_capacity;
  if (out_capacity > 0) {
    std::size_t kept = fits ? merged.size() : out_capacity - 1;
    merged.copy(out, kept);
    out[kept] = '\0';
  }
  return fits;
}

}  // namespace qx
