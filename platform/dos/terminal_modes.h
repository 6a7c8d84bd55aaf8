#pragma once

// How the console pieces share the terminal: standard input's settings as
// terminal_start found them, and the modes the keyboard switches between.
namespace dos {

enum class TerminalMode {
  keys,      // non-canonical, no echo; Ctrl-C still ends the program
  key_wait,  // the same while a key read waits: Ctrl-C arrives as a key
};

// Whether standard input is a terminal whose settings terminal_start keeps.
bool terminal_active();
TerminalMode terminal_mode();
// A key read puts back the mode it found: a wait of several key reads (the
// menu's) is one key wait throughout.
void set_terminal_mode(TerminalMode mode);

// Called when the terminal is restored, also from a signal handler: the
// hook must be async-signal-safe. One hook (the video's cursor).
void set_terminal_restore_hook(void (*hook)());

}  // namespace dos
