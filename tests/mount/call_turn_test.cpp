// The turn of the mount's calls: a call behind another waits no longer than
// its limit, and not at all once its caller is gone.
#include <gtest/gtest.h>

#include <atomic>
#include <cerrno>
#include <future>

#include "mount/call_turn.h"

namespace {

using namespace std::chrono_literals;

// take(), made on another thread while this one holds the turn.
int take_behind(qx_mount::CallTurn& turn, std::chrono::milliseconds limit, const std::function<bool()>& gone) {
  return std::async(std::launch::async, [&] {
    const qx_mount::TurnHeld held(turn, limit, gone);
    return held.error();
  }).get();
}

TEST(CallTurn, ACallBehindAnotherEndsAtItsLimitOrWhenItsCallerIsGone) {
  qx_mount::CallTurn turn;
  {
    const qx_mount::TurnHeld first(turn, 1s, [] { return false; });
    ASSERT_EQ(first.error(), 0);
    EXPECT_EQ(take_behind(turn, 100ms, [] { return false; }), -EBUSY);
    // Gone while it waits: the limit, a day, never comes.
    std::atomic<int> looks{0};
    EXPECT_EQ(take_behind(turn, 24h, [&looks] { return ++looks > 3; }), -EINTR);
  }
  EXPECT_EQ(take_behind(turn, 100ms, [] { return false; }), 0) << "given back";
  EXPECT_EQ(take_behind(turn, 1s, [] { return true; }), -EINTR) << "gone before its turn";
}

}  // namespace
