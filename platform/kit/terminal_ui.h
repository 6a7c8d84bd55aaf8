#pragma once

// The terminal behind the screen model, through ncurses: the alternate
// screen, raw keys (Ctrl-C, Ctrl-Z, Ctrl-Q, Ctrl-S arrive as keys), a short
// Esc delay, the mouse, redrawing on resize. Restored on every way out.
namespace kit {

void terminal_ui_start();
void terminal_ui_stop();
bool terminal_ui_active();
// Shows the screen model on the terminal (nothing when it is not active).
void refresh_screen();

}  // namespace kit
