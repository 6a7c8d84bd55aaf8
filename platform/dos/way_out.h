#pragma once

// What every way out of QX puts right, however the program ends: a normal
// end, std::exit from any layer, a signal that ends it, a cable cut short
// while mapped, a port that fails. Each of them reaches the one function
// below, so that none leaves a part-file (dos_replacement.h) or a terminal
// in QX's settings behind.
namespace dos {

// Removes the part-file of a replacement in progress (the file it would
// replace stays as it was) and gives the terminal its settings back.
// Async-signal-safe; a second call finds nothing more to do.
void leave_nothing_behind();

// Has every normal end of the process (std::exit, a return from main) pass
// through leave_nothing_behind; registered once, whoever asks first.
void leave_nothing_behind_at_exit();

}  // namespace dos
