#pragma once
#include <string>
#include <string_view>

// Standard output as DOS handle 1: texts are code page 437 and reach the
// file or terminal as UTF-8. Written at once, unbuffered, so that output and
// key reads stay in order.
namespace dos {

// Called once at start: output that cannot be written is lost, as on DOS,
// and never ends the program. A reader that has gone (qx | head) makes a
// write fail instead of raising SIGPIPE, so that a batch runs to its end.
void console_start();
void console_write(std::string_view cp437);
bool console_is_terminal();
// The width of the terminal that standard output is, in columns (80 when
// it does not say); 0 when standard output is no terminal.
int console_columns();

// Tests collect the output instead of writing it; nullptr ends that. While
// it is collected, the console counts as a terminal of columns columns, or
// as no terminal for 0.
void console_capture(std::string* sink, int columns = 0);

}  // namespace dos
