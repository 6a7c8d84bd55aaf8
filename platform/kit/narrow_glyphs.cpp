/*
 * Turns one screen cell into something a terminal without UTF-8 can show. narrow_cell first asks
 * line_character for an ncurses line cell; failing that, it keeps the character if the locale can
 * encode it and otherwise shows a question mark.
 */
#include "platform/kit/narrow_glyphs.h"

#include <langinfo.h>

#include <climits>
#include <cstdlib>
#include <cstring>
#include <cwchar>

namespace kit {
namespace {

// Double and mixed lines become single ones: the line characters of a
// terminal's alternate set are single.
const cchar_t* line_character(wchar_t glyph) {
  // Glyphs are grouped by shape, so the double corner U+2554 shares a result with the single
  // U+250C. nullptr tells narrow_cell to treat the glyph as text.
  switch (glyph) {
    case L'\u2500': case L'\u2550': return WACS_HLINE;
    case L'\u2502': case L'\u2551': return WACS_VLINE;
    case L'\u250C': case L'\u2554': case L'\u2552': case L'\u2553': return WACS_ULCORNER;
    case L'\u2510': case L'\u2557': case L'\u2555': case L'\u2556': return WACS_URCORNER;
    case L'\u2514': case L'\u255A': case L'\u2558': case L'\u2559': return WACS_LLCORNER;
    case L'\u2518': case L'\u255D': case L'\u255B': case L'\u255C': return WACS_LRCORNER;
    case L'\u251C': case L'\u2560': case L'\u255E': case L'\u255F': return WACS_LTEE;
    case L'\u2524': case L'\u2563': case L'\u2561': case L'\u2562': return WACS_RTEE;
    case L'\u252C': case L'\u2566': case L'\u2564': case L'\u2565': return WACS_TTEE;
    case L'\u2534': case L'\u2569': case L'\u2567': case L'\u2568': return WACS_BTEE;
    case L'\u253C': case L'\u256C': case L'\u256A': case L'\u256B': return WACS_PLUS;
    case L'\u2591': case L'\u2592': case L'\u2593': return WACS_CKBOARD;
    case L'\u2588': case L'\u2580': case L'\u2584': case L'\u258C': case L'\u2590': return WACS_BLOCK;
    case L'\u25A0': return WACS_BULLET;
    case L'\u2191': case L'\u25B2': return WACS_UARROW;
    case L'\u2193': case L'\u25BC': return WACS_DARROW;
    case L'\u2190': case L'\u25C4': return WACS_LARROW;
    case L'\u2192': case L'\u25BA': return WACS_RARROW;
    default: return nullptr;
  }
}

// Whether the locale's character set has the character.
bool representable(wchar_t glyph) {
  char bytes[MB_LEN_MAX];
  // A fresh state for each call keeps one conversion from influencing the next.
  std::mbstate_t state{};
  return std::wcrtomb(bytes, glyph, &state) != static_cast<std::size_t>(-1);
}

}  // namespace

bool locale_is_utf8() {
  const char* codeset = nl_langinfo(CODESET);
  return codeset != nullptr && std::strcmp(codeset, "UTF-8") == 0;
}

void narrow_cell(wchar_t glyph, attr_t attributes, int pair, cchar_t& shown) {
  if (const cchar_t* line = line_character(glyph)) {
    wchar_t text[CCHARW_MAX + 1] = {};
    attr_t line_attributes = 0;
    short line_pair = 0;
    // The line cell has attributes of its own, such as the one selecting the alternate character
    // set, and without them the terminal would show a plain letter. They are therefore merged with
    // the caller's, while the cell's own colour pair is dropped.
    getcchar(line, text, &line_attributes, &line_pair, nullptr);
    // The pair travels as an int through the last argument, which ncurses' extended colours use in
    // place of the short one, here 0.
    setcchar(&shown, text, attributes | line_attributes, 0, &pair);
    return;
  }
  const wchar_t text[2] = {representable(glyph) ? glyph : L'?', L'\0'};
  setcchar(&shown, text, attributes, 0, &pair);
}

}  // namespace kit
