#pragma once
#include <string_view>

namespace dos {

// DOS wildcard matching of 8.3 names ("*.*" matches every name, "*" alone
// the names without an extension). Both sides are code page 437; the
// comparison ignores case through fold_upper.
bool dos_name_matches(std::string_view pattern, std::string_view dos_name);
// A "?" or "*" makes a name a pattern.
bool has_wildcard(std::string_view name);

}  // namespace dos
