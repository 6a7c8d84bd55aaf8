#pragma once
#include <string>

// The default-language byte that the program file carries behind a marker.
namespace qx {

// The marker's bytes, read from the program's own copy of them.
std::string language_marker();

}  // namespace qx
