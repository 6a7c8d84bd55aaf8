#pragma once
#include <string_view>

// The escape sequences that terminals send for cursor, function, Insert,
// Delete and paging keys, and the DOS extended key codes they stand for.
namespace dos {

constexpr unsigned char EXT_UNKNOWN = 0;  // a sequence of no key that DOS knows

// sequence holds the bytes after the Esc, starting with '[' or 'O'.
bool escape_sequence_done(std::string_view sequence);
unsigned char extended_code(std::string_view sequence);

}  // namespace dos
