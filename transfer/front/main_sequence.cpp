// From the switches to the one operation of this start, or the menu.
#include <bit>
#include <cstring>

#include "transfer/console/console_output.h"
#include "transfer/console/messages.h"
#include "transfer/run/run_state.h"
#include "transfer/front/command_line.h"
#include "transfer/front/connection_wait.h"
#include "transfer/front/console_report.h"
#include "transfer/front/language_byte.h"
#include "transfer/front/menu.h"
#include "transfer/protocol/commands.h"

namespace qx {
namespace {

[[noreturn]] void illegal_combination() {
  print_message(MSG_ILLEGAL_SWITCHES);
  usage_exit();
}

// A language switch is no operation: "/E" alone changes the language and then goes on to the menu.
void change_language_by_switch(std::uint16_t switches) {
  std::uint16_t languages = switches & (SW_ENGLISH | SW_FRENCH | SW_GERMAN);
  if (languages == 0) return;
  // Past this check exactly one bit is set, so what is neither English nor French below must be
  // German.
  if (std::popcount(languages) > 1) illegal_combination();
  change_language(languages == SW_ENGLISH ? LANG_ENGLISH : languages == SW_FRENCH ? LANG_FRENCH : LANG_GERMAN);
}

}  // namespace

int main_sequence() {
  // What the operations tell reaches the user as QX's lines on standard
  // output and its question at the keyboard.
  const ReportInForce console(console_report());
  std::uint16_t switches = scan_switches();
  // The switches must be cut out before any names are split. The language comes next, so that
  // later messages, usage text included, appear in the new one.
  change_language_by_switch(switches);
  apply_connection_wait();
  if (switches & SW_SERVER) {
    // Each branch refuses only the operations tested after it, since the earlier ones are already
    // ruled out: "/L/T" is stopped in the list branch.
    if (switches & (SW_TRANSMIT | SW_RECEIVE | SW_LIST)) illegal_combination();
    // No name is allowed here, so the null buffer is never written.
    split_arguments(NO_NAME, nullptr);
    server_command();
  } else if (switches & SW_LIST) {
    if (switches & (SW_TRANSMIT | SW_RECEIVE)) illegal_combination();
    split_arguments(ONE_NAME, pc_name);
    list_command();
  } else if (switches & SW_TRANSMIT) {
    if (switches & SW_RECEIVE) illegal_combination();
    // The default goes in first, because split_arguments leaves the second buffer alone when only
    // one name is given.
    std::strcpy(remote_name, "*.*");
    split_arguments(ONE_NAME | TWO_NAMES, pc_name, remote_name);
    send_command();
  } else if (switches & SW_RECEIVE) {
    std::strcpy(pc_name, "*.*");
    // The source is typed first in both directions, so a fetch fills remote_name before pc_name.
    split_arguments(ONE_NAME | TWO_NAMES, remote_name, pc_name);
    fetch_command();
  } else {
    run_menu();
  }
  return exit_code_after_waits(exit_code);
}

}  // namespace qx
