#pragma once
#include <string_view>

namespace dos {

// A "?" or "*" makes a name a pattern; dos_name_matches (dos_view.h) matches one.
bool has_wildcard(std::string_view name);

}  // namespace dos
