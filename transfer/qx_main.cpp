// QX: the command tail is the arguments, as code page 437, joined by blanks.
#include <string>

#include "platform/dos/console.h"
#include "platform/dos/cp437.h"
#include "platform/dos/standard_descriptors.h"
#include "platform/dos/terminal.h"
#include "transfer/front/command_line.h"
#include "transfer/front/messages.h"

int main(int argc, char** argv) {
  dos::open_closed_standard_descriptors();
  dos::console_start();
  dos::terminal_start();
  qx::load_language();
  for (int i = 1; i < argc; ++i) {
    if (i > 1) qx::command_tail += ' ';
    qx::command_tail += dos::utf8_to_cp437(argv[i]);
  }
  qx::end_program(qx::main_sequence());
}
