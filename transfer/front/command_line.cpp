// The command tail: switch groups cut out of it, the rest split into names.
#include "transfer/front/command_line.h"

#include <algorithm>
#include <cstring>
#include <string>

#include "platform/dos/fold_upper.h"
#include "transfer/console/console_output.h"
#include "transfer/console/messages.h"
#include "transfer/names/names.h"
#include "transfer/run/program_end.h"
#include "transfer/run/run_state.h"

namespace qx {

namespace {

// Control characters end a group just as a space does. The cast keeps bytes from 0x80 up, which
// are negative where char is signed, from counting as blanks.
bool ends_group(char c) { return static_cast<unsigned char>(c) <= 32; }
bool separates(char c) { return c == ' ' || c == '\t'; }

}  // namespace

std::uint16_t scan_switches() {
  std::uint16_t switches = 0;
  std::size_t at = 0;
  // "/TE", "/T/E" and "/t /e" all give 1 | 8 = 9, since T is letter 0 and E is letter 3. A
  // repeated letter sets its bit again without effect.
  while ((at = command_tail.find('/', at)) != std::string::npos) {
    std::size_t end = at;
    while (end < command_tail.size() && !ends_group(command_tail[end])) {
      char c = command_tail[end++];
      if (c == '/') continue;
      auto folded = static_cast<char>(dos::fold_upper(static_cast<unsigned char>(c)));
      if (SWITCH_LETTERS.find(folded) != std::string_view::npos) {
        switches = static_cast<std::uint16_t>(switches | switch_bit(folded));
        continue;
      }
      // A question mark is a plain request for the usage text, so it skips the error message.
      if (folded != '?') {
        print_message(MSG_BAD_SWITCH);
        write_text(std::string(1, folded));
      }
      usage_exit();
    }
    // The blank that ended the group now stands at this position, so the search resumes here. Text
    // before the slash stays: "A/T" leaves the name A.
    command_tail.erase(at, end - at);
  }
  return switches;
}

int split_arguments(NameCounts allowed, char* first, char* second) {
  int count = 0;
  bool count_wrong = false;
  std::size_t at = 0;
  for (;;) {
    while (at < command_tail.size() && separates(command_tail[at])) ++at;
    if (at == command_tail.size()) break;
    std::size_t end = at;
    while (end < command_tail.size() && !separates(command_tail[end])) ++end;
    ++count;
    // A name has a place when the operation takes that many names or more.
    NameCounts reaching = count == 1 ? ONE_NAME | TWO_NAMES : count == 2 ? TWO_NAMES : 0;
    // With ONE_NAME | TWO_NAMES, 2 | 4 = 6, the first name meets 6 and the second meets 4; a third
    // meets 0 and has no place. With ONE_NAME alone the second already fails.
    char* into = (allowed & reaching) == 0 ? nullptr : count == 1 ? first : second;
    if (into == nullptr) {
      count_wrong = true;
      break;
    }
    // Longer names are cut, so each buffer needs MAX_NAME_CHARS + 1 bytes. A name that is not
    // given leaves its buffer untouched, which lets callers put a default there first.
    std::size_t length = std::min(end - at, MAX_NAME_CHARS);
    std::memcpy(into, command_tail.data() + at, length);
    into[length] = '\0';
    at = end;
  }
  // Too few names are caught here: none gives bit 1, which 6 does not hold.
  if (count_wrong || (allowed & names_counted(count)) == 0) {
    print_message(MSG_ARG_COUNT);
    usage_exit();
  }
  return count;
}

void usage_exit() {
  new_line();
  print_message(MSG_USAGE);
  end_program(255);
}

void print_help() {
  print_message(MSG_USAGE);
  write_text(
      "\r\n"
      "QX_PORT selects the port: unset or empty /dev/parport0, a ppdev device path,\r\n"
      "cable:PATH or cable-peer:PATH an end of a virtual cable.\r\n"
      "QX_WAIT=SECONDS bounds each wait of /t, /r and /l for the handheld: then the\r\n"
      "file or listing ends with \"Communications error\" (unset: until Esc).\r\n"
      "The manual: man qx\r\n");
  end_program(0);
}

}  // namespace qx
