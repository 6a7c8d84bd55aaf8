#pragma once
#include <chrono>
#include <functional>
#include <mutex>

// One call at a time on the link. A call waits for its turn no longer than
// the connection limit, and not at all once its caller is gone (interrupted):
// the limit counts for a call from its start, also behind another call.
namespace qx_mount {

class CallTurn {
 public:
  // 0 once the turn is this call's; -EINTR when interrupted() said so first,
  // -EBUSY when another call kept it for longer than limit.
  int take(std::chrono::milliseconds limit, const std::function<bool()>& interrupted);
  // Waits as long as it takes: for calls that nobody waits for.
  void take_whenever();
  void give_back();

 private:
  std::timed_mutex held_;
};

// The turn held for a scope: error() tells whether it was had.
class TurnHeld {
 public:
  TurnHeld(CallTurn& turn, std::chrono::milliseconds limit, const std::function<bool()>& interrupted)
      : turn_(turn), error_(turn.take(limit, interrupted)) {}
  explicit TurnHeld(CallTurn& turn) : turn_(turn) { turn.take_whenever(); }
  ~TurnHeld() {
    if (error_ == 0) turn_.give_back();
  }
  TurnHeld(const TurnHeld&) = delete;
  TurnHeld& operator=(const TurnHeld&) = delete;

  int error() const { return error_; }

 private:
  CallTurn& turn_;
  int error_ = 0;
};

}  // namespace qx_mount
