#include "tests/sim/turn_taking_clock.h"

#include <stdexcept>

#include "tests/support/fatal_check.h"

#if defined(__SANITIZE_ADDRESS__)
#define QX_TELL_SANITIZER_OF_STACKS 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define QX_TELL_SANITIZER_OF_STACKS 1
#endif
#endif
#ifdef QX_TELL_SANITIZER_OF_STACKS
#include <sanitizer/common_interface_defs.h>
#endif

namespace simtest {
namespace {

constexpr std::size_t STACK_SIZE = 8u << 20;

// AddressSanitizer keeps its own view of the stack in use: without being
// told of each switch, it takes what an exception unwinds on an end's stack
// for an overflow.
void leaving_stack([[maybe_unused]] void** kept, [[maybe_unused]] const void* bottom,
                   [[maybe_unused]] std::size_t size) {
#ifdef QX_TELL_SANITIZER_OF_STACKS
  __sanitizer_start_switch_fiber(kept, bottom, size);
#endif
}

void arrived_on_stack([[maybe_unused]] void* kept, [[maybe_unused]] const void** left,
                      [[maybe_unused]] std::size_t* left_size) {
#ifdef QX_TELL_SANITIZER_OF_STACKS
  __sanitizer_finish_switch_fiber(kept, left, left_size);
#endif
}

// The clock whose ends are running; an end's entry cannot carry a pointer.
TurnTakingClock* running = nullptr;

}  // namespace

void TurnTakingClock::EndClock::idle(unsigned) { owner_.wait(index_, owner_.time_.now() + 1); }

void TurnTakingClock::EndClock::sleep_until(std::uint32_t deadline) {
  const auto ahead = static_cast<std::int32_t>(deadline - ticks());
  if (ahead <= 0) return;
  const std::uint64_t steps = test_support::FakeClock::STEPS_PER_TICK;
  owner_.wait(index_, (owner_.time_.now() / steps + static_cast<std::uint64_t>(ahead)) * steps);
}

TurnTakingClock::TurnTakingClock() {
  for (Side& side : sides_) side.stack = std::make_unique<char[]>(STACK_SIZE);
}

TurnTakingClock::~TurnTakingClock() = default;

void TurnTakingClock::enter(int index) {
  TurnTakingClock& owner = *running;
  Side& side = owner.sides_[index];
  arrived_on_stack(nullptr, &owner.scheduler_stack_, &owner.scheduler_stack_size_);
  try {
    EndClock clock(owner, index);
    (*side.body)(clock);
  } catch (...) {
    side.failure = std::current_exception();
  }
  side.ended = true;
  side.ended_at = owner.time_.now();
  // The end is over: its stack is not entered again.
  leaving_stack(nullptr, owner.scheduler_stack_, owner.scheduler_stack_size_);
  setcontext(&owner.scheduler_);
}

void TurnTakingClock::wait(int index, std::uint64_t wake_at) {
  Side& side = sides_[index];
  side.wake_at = wake_at;
  leaving_stack(&side.sanitizer_stack, scheduler_stack_, scheduler_stack_size_);
  test_support::check(swapcontext(&side.context, &scheduler_) == 0, "an end cannot wait");
  arrived_on_stack(side.sanitizer_stack, &scheduler_stack_, &scheduler_stack_size_);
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
  side.body = &body;
  side.wake_at = time_.now();
  side.ended = false;
  side.failure = nullptr;
  test_support::check(getcontext(&side.context) == 0, "no context for an end");
  side.context.uc_stack.ss_sp = side.stack.get();
  side.context.uc_stack.ss_size = STACK_SIZE;
  side.context.uc_link = nullptr;
  makecontext(&side.context, reinterpret_cast<void (*)()>(&TurnTakingClock::enter), 1, index);
}

void TurnTakingClock::run(const End& first, const End& second) {
  prepare(0, first);
  prepare(1, second);
  running = this;
  // The second end goes first, so that on the tie of the start the first
  // end has the first turn.
  for (int turn = next_turn(1); turn >= 0; turn = next_turn(turn)) {
    leaving_stack(&scheduler_sanitizer_stack_, sides_[turn].stack.get(), STACK_SIZE);
    test_support::check(swapcontext(&scheduler_, &sides_[turn].context) == 0, "an end cannot run");
    arrived_on_stack(scheduler_sanitizer_stack_, nullptr, nullptr);
  }
  running = nullptr;
  for (const Side& side : sides_) {
    if (side.failure) std::rethrow_exception(side.failure);
  }
}

}  // namespace simtest
