#pragma once
#include <string>
#include <string_view>

namespace kit {

// A one-line entry field: the prompt at (column, row), the field right after
// it, width columns and at most width characters. Ends on Enter, Tab,
// Shift-Tab, Up, Down, PgUp or PgDn (true, text replaced) or Esc (false,
// text unchanged).
bool edit_field(std::string_view prompt, int row, int column, int width, std::string& text);

}  // namespace kit
