// QX: the command tail is the arguments, as code page 437, joined by blanks.
#include <string>

#include "platform/dos/console.h"
#include "platform/dos/cp437.h"
#include "platform/dos/standard_descriptors.h"
#include "platform/dos/standard_options.h"
#include "platform/dos/terminal.h"
#include "transfer/console/messages.h"
#include "transfer/run/program_end.h"
#include "transfer/run/run_state.h"
#include "transfer/front/command_line.h"
#include "transfer/front/language_byte.h"
#include "transfer/front/main_sequence.h"

int main(int argc, char** argv) {
  dos::open_closed_standard_descriptors();
  dos::console_start();
  const dos::StandardOption asked = dos::standard_option(argc, argv);
  if (asked == dos::StandardOption::version) {
    dos::print_version("qx");
    return 0;
  }
  dos::terminal_start();
  qx::load_language();
  if (asked == dos::StandardOption::help) qx::print_help();
  for (int i = 1; i < argc; ++i) {
    if (i > 1) qx::command_tail += ' ';
    qx::command_tail += dos::utf8_to_cp437(argv[i]);
  }
  qx::end_program(qx::main_sequence());
}
