#pragma once

// The terminal behind the screen model, through ncurses: the alternate
// screen, raw keys (Ctrl-C, Ctrl-Z, Ctrl-Q, Ctrl-S arrive as keys), a short
// Esc delay, the mouse, redrawing on resize. Restored on every way out.
namespace kit {

class Input;

void terminal_ui_start();
void terminal_ui_stop();
bool terminal_ui_active();
// Shows the screen model on the terminal (nothing when it is not active).
void refresh_screen();
// The keys and mouse of the terminal (what input() gives unless a test set
// another). While the terminal is not started it answers Esc at once.
Input& terminal_input();

}  // namespace kit
