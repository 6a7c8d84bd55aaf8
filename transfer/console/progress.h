#pragma once
#include <cstdint>
#include <string_view>

// How far a file's data has come, shown after the name on the status line
// while standard output is a terminal: the percentage, the bytes done of the
// size, the rate and the time left at it, from the clock QX uses
// (" 45% 460 KiB of 1.0 MiB, 28 KiB/s, 0:20 left"), or the percentage alone
// where the whole count would not fit on the line. The count is
// transient: it is taken off the line again before any other text is
// written, so the lines a person sees at the end are the ordinary ones, and
// output that goes to a file or a pipe never holds it.
namespace qx {

// The least number of clock ticks between two rewrites of the count: at
// most about nine a second.
constexpr std::uint32_t PROGRESS_TICKS = 2;

// A file of size bytes starts to move: shows its count at 0. Nothing shows for an
// empty file, when standard output is no terminal, or where the count would
// not fit on the rest of the terminal's line.
void start_progress(std::uint32_t size);
// done bytes of the file have moved: the count is rewritten when it changed
// and PROGRESS_TICKS have passed since it was last written.
void advance_progress(std::uint32_t done);
// Takes the count off the line (backspaces, blanks, backspaces) and ends the
// file's progress; writes nothing when no count shows. The console writer
// calls it before every text.
void erase_progress();
// Follows the cursor's column on the line through text just written, so
// that a count is shown only where it fits.
void follow_console_text(std::string_view cp437);

}  // namespace qx
