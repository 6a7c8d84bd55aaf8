#pragma once

// The dispatch of QX: from the switches to the one operation of this start,
// or the menu.
namespace qx {

// Runs the operation the command tail asks for; returns the exit code.
int main_sequence();

}  // namespace qx
