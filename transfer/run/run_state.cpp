/*
 * Defines the state the layers share and resets all of it together, so nothing carries over
 * between runs in one process.
 */
#include "transfer/run/run_state.h"

#include <cstring>

#include "platform/dos/cp437.h"

namespace qx {

char pc_name[PC_NAME_SIZE] = {};
char remote_name[REMOTE_NAME_SIZE] = {};
NameSpec pc_side;
NameSpec remote_side;
std::uint8_t exit_code = 0;
std::string command_tail;
std::uint8_t language = LANG_GERMAN;  // as QX is delivered
std::uint16_t files_total = 0;

void start_run(std::uint8_t run_language, const std::vector<std::string>& arguments) {
  std::memset(pc_name, 0, sizeof pc_name);
  std::memset(remote_name, 0, sizeof remote_name);
  pc_side = NameSpec{};
  remote_side = NameSpec{};
  exit_code = 0;
  command_tail.clear();
  // The blank goes before each argument but the first: "a", "b" give "a b", and no arguments leave
  // the tail empty.
  for (std::size_t i = 0; i < arguments.size(); ++i) {
    if (i > 0) command_tail += ' ';
    command_tail += dos::utf8_to_cp437(arguments[i]);
  }
  language = run_language;
  files_total = 0;
}

}  // namespace qx
