// QX: a run of the arguments as typed, in the language of the program file.
#include <string>
#include <vector>

#include "platform/dos/console.h"
#include "platform/dos/standard_descriptors.h"
#include "platform/dos/standard_options.h"
#include "platform/dos/terminal.h"
#include "transfer/front/command_line.h"
#include "transfer/front/language_byte.h"
#include "transfer/front/main_sequence.h"
#include "transfer/run/program_end.h"
#include "transfer/run/run_state.h"

int main(int argc, char** argv) {
  dos::open_closed_standard_descriptors();
  dos::console_start();
  const dos::StandardOption asked = dos::standard_option(argc, argv);
  // The version is answered before the terminal and the run are started.
  if (asked == dos::StandardOption::version) {
    dos::print_version("qx");
    return 0;
  }
  dos::terminal_start();
  // The program's own name is skipped; with argc 0 the range is empty instead of starting past its
  // end.
  qx::start_run(qx::program_file_language(), std::vector<std::string>(argv + (argc > 0 ? 1 : 0), argv + argc));
  // Help waits until start_run has been given the language, as its text depends on it. print_help
  // does not return.
  if (asked == dos::StandardOption::help) qx::print_help();
  qx::end_program(qx::main_sequence());
}
