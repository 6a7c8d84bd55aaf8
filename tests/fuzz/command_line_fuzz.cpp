// scan_switches and split_arguments on any command tail. The first input byte
// picks the counts split_arguments allows (one of the masks QX uses); the
// rest is the tail in code page 437 (a tail never holds a NUL: none can come
// from the arguments).
//
// Each is checked against the rules it follows: a switch group runs from a
// "/" to the first character of code 32 or less and is cut out of the tail;
// its letters, folded, are switch bits; any other character ends the program
// with exit code 255, after "Switch not understood: " and the folded
// character (nothing for "?"). The arguments are the runs between blanks and
// tabs, each cut to 78 characters; a count the mask does not allow ends the
// program after "Wrong number of arguments". A usage exit ends the run here
// (the program end throws), so one input can show it and the next goes on.
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "platform/dos/console.h"
#include "platform/dos/fold_upper.h"
#include "tests/fuzz/fuzz_support.h"
#include "transfer/console/messages.h"
#include "transfer/names/names.h"
#include "transfer/run/run_state.h"
#include "transfer/front/command_line.h"

namespace {

using fuzz::check;

constexpr qx::NameCounts MASKS[] = {qx::NO_NAME, qx::ONE_NAME, qx::NO_NAME | qx::ONE_NAME, qx::ONE_NAME | qx::TWO_NAMES,
                                    qx::NO_NAME | qx::ONE_NAME | qx::TWO_NAMES};

struct Scan {
  std::uint16_t switches = 0;
  std::string tail;          // what is left
  bool usage = false;        // the scan ends the program
  std::string before_usage;  // what it writes before the usage text
};

Scan expected_scan(std::string tail) {
  Scan scan;
  for (std::size_t slash; (slash = tail.find('/')) != std::string::npos;) {
    std::size_t end = slash;
    for (; end < tail.size() && static_cast<unsigned char>(tail[end]) > 32; ++end) {
      if (tail[end] == '/') continue;
      const auto folded = static_cast<char>(dos::fold_upper(static_cast<unsigned char>(tail[end])));
      const std::size_t letter = qx::SWITCH_LETTERS.find(folded);
      if (letter != std::string_view::npos) {
        scan.switches = static_cast<std::uint16_t>(scan.switches | 1u << letter);
        continue;
      }
      scan.usage = true;
      if (folded != '?') scan.before_usage = std::string(qx::message_text(qx::MSG_BAD_SWITCH)) + folded;
      return scan;
    }
    tail.erase(slash, end - slash);
  }
  scan.tail = tail;
  return scan;
}

std::vector<std::string> arguments_of(const std::string& tail) {
  std::vector<std::string> arguments;
  std::size_t at = 0;
  for (;;) {
    at = tail.find_first_not_of(" \t", at);
    if (at == std::string::npos) return arguments;
    const std::size_t end = std::min(tail.find_first_of(" \t", at), tail.size());
    arguments.push_back(tail.substr(at, std::min<std::size_t>(end - at, qx::MAX_NAME_CHARS)));
    at = end;
  }
}

// Runs step; true when it ended the program, which must then have been a
// usage exit: code 255, and the usage text after what came before it.
bool ends_with_usage(const std::function<void()>& step, const std::string& before_usage) {
  std::string output;
  dos::console_capture(&output);
  bool ended = false;
  try {
    step();
  } catch (const fuzz::ProgramEnded& end) {
    check(end.code == 255, "a command line that ends the program with another code than 255");
    const std::string usage = before_usage + "\r\n" + qx::message_text(qx::MSG_USAGE);
    check(output.compare(0, usage.size(), usage) == 0, "a usage exit without its message and usage text");
    ended = true;
  }
  dos::console_capture(nullptr);
  return ended;
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  fuzz::end_runs_by_throwing();
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size == 0) return 0;
  const unsigned allowed = MASKS[data[0] % std::size(MASKS)];
  std::string tail(reinterpret_cast<const char*>(data + 1), size - 1);
  std::erase(tail, '\0');

  const Scan scan = expected_scan(tail);
  qx::command_tail = tail;
  std::uint16_t switches = 0;
  const bool scan_ended = ends_with_usage([&] { switches = qx::scan_switches(); }, scan.before_usage);
  check(scan_ended == scan.usage, "a switch scan that ends the program when it must not, or goes on when it must end");
  if (scan_ended) return 0;
  check(switches == scan.switches, "switch bits other than the letters of the groups");
  check(qx::command_tail == scan.tail, "a tail with its switch groups not cut out as they stood");

  const std::vector<std::string> arguments = arguments_of(scan.tail);
  const std::size_t count = arguments.size();
  const bool count_allowed = count <= 2 && (allowed & 1u << count) != 0;
  const auto first = std::make_unique<char[]>(qx::REMOTE_NAME_SIZE);
  const auto second = std::make_unique<char[]>(qx::REMOTE_NAME_SIZE);
  first[0] = second[0] = '\0';
  int returned = -1;
  const bool split_ended = ends_with_usage(
      [&] { returned = qx::split_arguments(allowed, first.get(), second.get()); },
      qx::message_text(qx::MSG_ARG_COUNT));
  check(split_ended == !count_allowed, "an argument count taken that the mask forbids, or refused that it allows");
  if (split_ended) return 0;
  check(returned == static_cast<int>(count), "another argument count than the tail holds");
  if (count >= 1) check(first.get() == arguments[0], "a first argument other than the tail's first word");
  if (count == 2) check(second.get() == arguments[1], "a second argument other than the tail's second word");
  return 0;
}
