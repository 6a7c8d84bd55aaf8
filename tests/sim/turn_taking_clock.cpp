/*
 * Two fibers take turns under the loop in run. A fiber gives up its turn in wait, which stores the
 * step to wake at and yields; next_turn then picks a side, moves the fake time on to its waking,
 * and the loop resumes it. Fibers and loop share sides_ and time_ without locks, since they run
 * one at a time on one thread.
 */
#include "tests/sim/turn_taking_clock.h"

#include <stdexcept>

namespace simtest {
namespace {

// The simulator's exchanges nest deeply enough to want more than the
// fiber's usual stack.
constexpr std::size_t STACK_SIZE = 1u << 20;

}  // namespace

void TurnTakingClock::EndClock::idle(unsigned) { owner_.wait(index_, owner_.time_.now() + 1); }

void TurnTakingClock::EndClock::sleep_until(std::uint32_t deadline) {
  // Read as signed, the difference survives a wrap of the counter: deadline 2 at ticks 0xFFFFFFFE
  // gives 4.
  const auto ahead = static_cast<std::int32_t>(deadline - ticks());
  if (ahead <= 0) return;
  const std::uint64_t steps = test_support::FakeClock::STEPS_PER_TICK;
  // Counting from the start of the current tick makes the wake fall on a tick's first step.
  owner_.wait(index_, (owner_.time_.now() / steps + static_cast<std::uint64_t>(ahead)) * steps);
}

TurnTakingClock::TurnTakingClock() = default;
TurnTakingClock::~TurnTakingClock() = default;

void TurnTakingClock::wait(int index, std::uint64_t wake_at) {
  Side& side = sides_[index];
  side.wake_at = wake_at;
  side.fiber->yield();
  const Side& other = sides_[1 - index];
  if (other.ended && time_.now() - other.ended_at >= ALONE_TICKS * test_support::FakeClock::STEPS_PER_TICK) {
    throw std::runtime_error("an end went on waiting long after the other had ended");
  }
}

int TurnTakingClock::next_turn(int last) {
  const int other = 1 - last;
  int next = last;
  if (sides_[last].ended || (!sides_[other].ended && sides_[other].wake_at <= sides_[last].wake_at)) next = other;
  if (sides_[next].ended) return -1;
  if (sides_[next].wake_at > time_.now()) time_.advance(sides_[next].wake_at - time_.now());
  return next;
}

void TurnTakingClock::prepare(int index, const End& body) {
  Side& side = sides_[index];
  side.wake_at = time_.now();
  side.ended = false;
  side.failure = nullptr;
  side.fiber = std::make_unique<test_support::Fiber>(
      [this, index, &body] {
        Side& own = sides_[index];
        try {
          EndClock clock(*this, index);
          body(clock);
        } catch (...) {
          // Kept here for run to rethrow on its own stack; a failed end still counts as ended
          // below.
          own.failure = std::current_exception();
        }
        own.ended = true;
        own.ended_at = time_.now();
      },
      STACK_SIZE);
}

void TurnTakingClock::run(const End& first, const End& second) {
  prepare(0, first);
  prepare(1, second);
  // The second end goes first, so that on the tie of the start the first
  // end has the first turn.
  for (int turn = next_turn(1); turn >= 0; turn = next_turn(turn)) sides_[turn].fiber->resume();
  for (const Side& side : sides_) {
    if (side.failure) std::rethrow_exception(side.failure);
  }
}

}  // namespace simtest
