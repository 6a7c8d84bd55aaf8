/*
 * Routes normal process exit and direct calls through one cleanup, part-file first, then terminal.
 */
#include "platform/dos/way_out.h"

#include <cstdlib>

#include "platform/dos/dos_replacement.h"
#include "platform/dos/terminal.h"

namespace dos {
namespace {

bool registered_at_exit = false;

}  // namespace

void leave_nothing_behind() {
  remove_part_file_now();
  terminal_restore();
}

void leave_nothing_behind_at_exit() {
  // atexit keeps duplicates: registering twice would run the cleanup twice.
  if (registered_at_exit) return;
  registered_at_exit = true;
  std::atexit(leave_nothing_behind);
}

}  // namespace dos
