#pragma once
#include <cstdint>
#include <exception>
#include <functional>
#include <memory>

#include "platform/dos/clock.h"
#include "tests/support/fake_clock.h"
#include "tests/support/fiber.h"

// Both ends of a link in one process, on one thread and one fake clock. Each
// end runs on a fiber of its own until it waits (an idle round of a wait, or
// a sleep); then the other end has its turn. Time moves only when neither
// end can go on, to the moment the first of them wakes; an idle round is a
// wait of one step of the fake clock. So a run takes the same steps every
// time, however fast or busy the machine is. An end that goes on waiting
// long after the other has ended fails the run.
namespace simtest {

class TurnTakingClock {
 public:
  using End = std::function<void(dos::Clock&)>;

  TurnTakingClock();
  ~TurnTakingClock();
  TurnTakingClock(const TurnTakingClock&) = delete;
  TurnTakingClock& operator=(const TurnTakingClock&) = delete;

  // Far longer than any give-up of an end: 165 s of ticks.
  static constexpr std::uint64_t ALONE_TICKS = 3000;

  // Runs both ends to their end, the first one first, each with its own
  // view of the clock. What an end throws is thrown again here, once both
  // have ended; an end that waits ALONE_TICKS after the other ended is
  // ended by a throw.
  void run(const End& first, const End& second);

 private:
  class EndClock final : public dos::Clock {
   public:
    EndClock(TurnTakingClock& owner, int index) : owner_(owner), index_(index) {}
    std::uint32_t ticks() override { return owner_.time_.ticks(); }
    void idle(unsigned round) override;
    void sleep_until(std::uint32_t deadline) override;

   private:
    TurnTakingClock& owner_;
    int index_;
  };

  struct Side {
    std::unique_ptr<test_support::Fiber> fiber;
    std::uint64_t wake_at = 0;
    bool ended = false;
    std::uint64_t ended_at = 0;
    std::exception_ptr failure;
  };

  // Gives end index a fresh fiber on which it enters its body.
  void prepare(int index, const End& body);
  // On the fiber of end index: waits until step wake_at, while the other
  // end has its turns.
  void wait(int index, std::uint64_t wake_at);
  // The end that has the next turn: the one that wakes first, on a tie the
  // one that did not have the last turn; -1 when both have ended. Time moves
  // on to its waking.
  int next_turn(int last);

  test_support::FakeClock time_;
  Side sides_[2];
};

}  // namespace simtest
