/*
 * Looks TERM up in the terminfo database and returns the first failed test as a reason.
 */
#include "platform/kit/terminal_check.h"

#include <ncursesw/curses.h>
#include <ncursesw/term.h>
#include <unistd.h>

#include <cstdlib>

namespace kit {

std::string terminal_unusable() {
  const char* type = std::getenv("TERM");
  if (type == nullptr || *type == 0) return "TERM is not set: it must name the terminal's type";
  // Given a null error pointer instead, setupterm would print its own message and exit the
  // program.
  int error = 0;
  // Reads the description only: nothing goes to the terminal.
  if (setupterm(nullptr, STDOUT_FILENO, &error) != OK) {
    return std::string("TERM=") + type + ": a terminal type this system does not know";
  }
  const char* move_cursor = tigetstr(const_cast<char*>("cup"));
  const bool addressable = move_cursor != nullptr && move_cursor != reinterpret_cast<char*>(-1);
  // Frees the description setupterm loaded, so the capability has to be looked up before this.
  del_curterm(cur_term);
  if (!addressable) return std::string("TERM=") + type + ": this terminal cannot move the cursor, as a full screen needs";
  return "";
}

}  // namespace kit
