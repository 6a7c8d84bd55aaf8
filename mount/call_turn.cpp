#include "mount/call_turn.h"

#include <cerrno>

namespace qx_mount {
namespace {

// How often a waiting call looks whether its caller is gone: well inside the
// second in which an interrupted caller is answered.
constexpr std::chrono::milliseconds LOOK_EVERY{50};

}  // namespace

int CallTurn::take(std::chrono::milliseconds limit, const std::function<bool()>& interrupted) {
  const auto deadline = std::chrono::steady_clock::now() + limit;
  for (;;) {
    if (interrupted()) return -EINTR;
    const auto now = std::chrono::steady_clock::now();
    if (now >= deadline) return held_.try_lock() ? 0 : -EBUSY;
    const auto wait = std::min<std::chrono::steady_clock::duration>(LOOK_EVERY, deadline - now);
    if (held_.try_lock_for(wait)) return 0;
  }
}

void CallTurn::take_whenever() { held_.lock(); }

void CallTurn::give_back() { held_.unlock(); }

}  // namespace qx_mount
