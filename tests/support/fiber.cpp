/*
 * Runs a function on a separately mapped stack and switches to and from it with swapcontext.
 * resume saves the caller's context and enters the fiber; yield, or the end of the body, goes
 * through leave back to that context. finished_ and escaped_ carry the outcome across the switch.
 * Under AddressSanitizer a start call goes before each switch and a finish call follows on the
 * stack that was entered.
 */
#include "tests/support/fiber.h"

#include <sys/mman.h>
#include <unistd.h>

#include <cstdint>
#include <stdexcept>
#include <utility>

#if defined(__SANITIZE_ADDRESS__)
#define QX_FIBER_ANNOTATE 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define QX_FIBER_ANNOTATE 1
#endif
#endif
#if defined(QX_FIBER_ANNOTATE)
#include <sanitizer/common_interface_defs.h>
#endif

namespace test_support {

Fiber::Fiber(std::function<void()> body, std::size_t stack_bytes) : body_(std::move(body)), stack_bytes_(stack_bytes) {
  const auto page = static_cast<std::size_t>(::sysconf(_SC_PAGESIZE));
  mapping_bytes_ = page + stack_bytes;
  void* mapping = ::mmap(nullptr, mapping_bytes_, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
  if (mapping == MAP_FAILED) throw std::runtime_error("no memory for a fiber's stack");
  mapping_ = static_cast<char*>(mapping);
  if (::mprotect(mapping_, page, PROT_NONE) != 0) throw std::runtime_error("mprotect failed");
  // The stack grows downward, so the usable part begins above the protected page and an overrun
  // runs into that page.
  stack_ = mapping_ + page;
}

Fiber::~Fiber() { ::munmap(mapping_, mapping_bytes_); }

// makecontext passes int arguments only: the fiber's address in two halves.
void Fiber::entry(unsigned high, unsigned low) {
  const auto address = static_cast<std::uintptr_t>(high) << 32 | static_cast<std::uintptr_t>(low);
  reinterpret_cast<Fiber*>(address)->run_body();
}

void Fiber::run_body() {
#if defined(QX_FIBER_ANNOTATE)
  __sanitizer_finish_switch_fiber(nullptr, &caller_stack_, &caller_stack_bytes_);
#endif
  // An exception cannot unwind past the start of this stack, so it is kept in escaped_ and resume
  // rethrows it on the caller's stack.
  try {
    body_();
  } catch (...) {
    escaped_ = std::current_exception();
  }
  finished_ = true;
  leave(true);
}

void Fiber::resume() {
  if (finished_) return;
  if (!started_) {
    started_ = true;
    if (getcontext(&own_) != 0) throw std::runtime_error("getcontext failed");
    own_.uc_stack.ss_sp = stack_;
    own_.uc_stack.ss_size = stack_bytes_;
    // With no uc_link, a return from entry would end the thread; run_body therefore finishes with
    // leave(true), and resume refuses a finished fiber.
    own_.uc_link = nullptr;
    const auto address = reinterpret_cast<std::uintptr_t>(this);
    makecontext(&own_, reinterpret_cast<void (*)()>(&Fiber::entry), 2, static_cast<unsigned>(address >> 32),
                static_cast<unsigned>(address & 0xFFFFFFFFu));
  }
#if defined(QX_FIBER_ANNOTATE)
  __sanitizer_start_switch_fiber(&caller_fake_stack_, stack_, stack_bytes_);
#endif
  if (swapcontext(&caller_, &own_) != 0) throw std::runtime_error("swapcontext failed");
#if defined(QX_FIBER_ANNOTATE)
  __sanitizer_finish_switch_fiber(caller_fake_stack_, nullptr, nullptr);
#endif
  if (finished_ && escaped_) std::rethrow_exception(std::exchange(escaped_, nullptr));
}

void Fiber::yield() { leave(false); }

// Back to the resumer; a fiber that leaves for good gives up its fake
// stack, as it never comes back to it.
void Fiber::leave(bool for_good) {
#if defined(QX_FIBER_ANNOTATE)
  __sanitizer_start_switch_fiber(for_good ? nullptr : &own_fake_stack_, caller_stack_, caller_stack_bytes_);
#else
  static_cast<void>(for_good);
#endif
  // After a yield this call returns when the next resume switches back in; the caller's stack is
  // then recorded anew, as that resume may come from a different one.
  swapcontext(&own_, &caller_);
#if defined(QX_FIBER_ANNOTATE)
  __sanitizer_finish_switch_fiber(own_fake_stack_, &caller_stack_, &caller_stack_bytes_);
#endif
}

}  // namespace test_support
