#pragma once

// The BIOS video services that the one-key menu uses, on the controlling
// terminal (/dev/tty) even when standard output is redirected. Without a
// terminal nothing is shown.
namespace dos {

// Writes a character at the cursor with a PC attribute (0x70 reverse video,
// 0x07 normal) and advances the cursor.
void video_put_char(unsigned char cp437, unsigned char attribute);
// Teletype output of one character.
void video_teletype(unsigned char cp437);
// Keeps the cursor's place and hides it; shows it again at the kept place.
void video_hide_cursor();
void video_restore_cursor();

}  // namespace dos
