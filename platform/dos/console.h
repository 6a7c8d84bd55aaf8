#pragma once
#include <string>
#include <string_view>

// Standard output as DOS handle 1: texts are code page 437 and reach the
// file or terminal as UTF-8. Written at once, unbuffered, so that output and
// key reads stay in order.
namespace dos {

void console_write(std::string_view cp437);
bool console_is_terminal();

// Tests collect the output instead of writing it; nullptr ends that.
void console_capture(std::string* sink);

}  // namespace dos
