#pragma once

// The one-key menu offered when QX starts without an operation switch.
namespace qx {

void run_menu();
void put_highlighted(const char* text);
void hide_cursor();
void restore_cursor();

}  // namespace qx
