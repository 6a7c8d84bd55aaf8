#include "tests/support/qx_in_process.h"

#include <cstring>

#include "platform/dos/clock.h"
#include "platform/dos/console.h"
#include "platform/dos/cp437.h"
#include "platform/dos/dos_files.h"
#include "tests/support/file_size_limit.h"
#include "tests/support/program_end.h"
#include "transfer/console/console_output.h"
#include "transfer/console/messages.h"
#include "transfer/console/program_end.h"
#include "transfer/console/shared_state.h"
#include "transfer/front/main_sequence.h"
#include "transfer/link/exchange.h"
#include "transfer/link/line.h"

namespace test_support {
namespace {

// QX's state as a fresh start has it.
void start_afresh(const std::vector<std::string>& arguments) {
  qx::language = qx::LANG_ENGLISH;
  qx::exit_code = 0;
  qx::command_tail.clear();
  for (const std::string& argument : arguments) {
    if (!qx::command_tail.empty()) qx::command_tail += ' ';
    qx::command_tail += dos::utf8_to_cp437(argument);
  }
  std::memset(qx::pc_name, 0, sizeof qx::pc_name);
  std::memset(qx::remote_name, 0, sizeof qx::remote_name);
  qx::files_total = 0;
  qx::block_buffer = qx::transfer_buffer;
  qx::block_limit = qx::BLOCK_LIMIT_MAX;
  qx::transfer_handle = dos::NO_FILE_HANDLE;
  qx::user_aborted = false;
  qx::delay_ticks(qx::TURNAROUND_TICKS);  // lines at rest, no turnaround owed
}

}  // namespace

QxEnded run_qx(const std::vector<std::string>& arguments, port::Port& port, FakeClock& clock, dos::Keyboard& keys,
               long file_size_limit, std::string* output, int columns) {
  QxEnded ended{-1, {}};
  std::string* sink = output != nullptr ? output : &ended.output;
  dos::set_clock(&clock);
  port::set_port(&port);
  dos::set_keyboard(&keys);
  dos::console_capture(sink, columns);
  end_runs_by_throwing();
  start_afresh(arguments);
  try {
    const FileSizeLimit limit(file_size_limit);
    ended.exit_code = qx::main_sequence();
  } catch (const ProgramEnded& end) {
    ended.exit_code = end.code;
  }
  qx::set_program_end(nullptr);
  dos::console_capture(nullptr);
  dos::set_keyboard(nullptr);
  port::set_port(nullptr);
  dos::set_clock(nullptr);
  if (output != nullptr) ended.output = *output;
  return ended;
}

}  // namespace test_support
