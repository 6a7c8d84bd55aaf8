#pragma once
#include <ncursesw/curses.h>

// The screen on a terminal whose character set is not UTF-8 (LANG=C, an
// ISO-8859 locale): frames in the terminal's own line characters, text in
// its character set.
namespace kit {

// Whether the character set of the locale in force is UTF-8.
bool locale_is_utf8();

// The cell as ncurses shows it on such a terminal: a line or block glyph as
// the terminal's line character (ncurses' alternate set, which is plain
// ASCII where the terminal has none), a character of the locale's set as
// itself, any other as "?". ncurses must have started.
void narrow_cell(wchar_t glyph, attr_t attributes, int pair, cchar_t& shown);

}  // namespace kit
