/*
 * Turns the QX_WAIT setting into a tick limit for the link before an operation starts, and
 * afterwards turns a wait that ran out into an exit code.
 */
#include "transfer/front/connection_wait.h"

#include <cmath>
#include <cstdio>
#include <cstdlib>

#include "platform/dos/clock.h"
#include "transfer/run/program_end.h"
#include "transfer/link/exchange.h"

namespace qx {
namespace {

constexpr int EXIT_BAD_SETTING = 2;
constexpr int EXIT_NO_HANDHELD = 2;
// A day: far below what the 32-bit tick count of a wait can hold.
constexpr double LONGEST_WAIT_SECONDS = 86400;
static_assert(LONGEST_WAIT_SECONDS * dos::TICKS_PER_SECOND < 4294967295.0);

}  // namespace

void apply_connection_wait() {
  const char* setting = std::getenv("QX_WAIT");
  if (setting == nullptr || *setting == 0) return;
  char* end = nullptr;
  const double seconds = std::strtod(setting, &end);
  // Trailing text such as "5s" leaves end short of the terminator. The negated comparison also
  // refuses NaN, which a plain "seconds <= 0" would let through.
  if (*end != 0 || !(seconds > 0) || seconds > LONGEST_WAIT_SECONDS) {
    std::fprintf(stderr, "QX: QX_WAIT=%s: not a number of seconds from above 0 to 86400; give one or unset it\n",
                 setting);
    end_program(EXIT_BAD_SETTING);
  }
  // Rounded up, because a tiny setting cut to 0 ticks would mean NO_CONNECTION_LIMIT.
  set_connection_limit(static_cast<std::uint32_t>(std::ceil(seconds * dos::TICKS_PER_SECOND)));
}

int exit_code_after_waits(int code) { return code == 0 && connection_limit_passed() ? EXIT_NO_HANDHELD : code; }

}  // namespace qx
