#pragma once
#include <ucontext.h>

#include <cstddef>
#include <exception>
#include <functional>

// A second line of execution in the same thread with a stack of its own:
// resume() runs it until it yields or ends, yield() (called inside it)
// returns to the resume. Nothing runs at the same time as anything else, so
// two programs' loops interleave exactly the same way on every run.
namespace test_support {

class Fiber {
 public:
  // The stack ends in a page that may not be touched: a body that needs more
  // stops the process at once instead of writing over what lies below.
  explicit Fiber(std::function<void()> body, std::size_t stack_bytes = 128 << 10);
  Fiber(const Fiber&) = delete;
  Fiber& operator=(const Fiber&) = delete;
  // The body must have ended: an exception it let out is rethrown by resume().
  ~Fiber();

  void resume();
  void yield();
  bool started() const { return started_; }
  bool finished() const { return finished_; }

 private:
  static void entry(unsigned high, unsigned low);
  void run_body();
  void leave(bool for_good);

  std::function<void()> body_;
  char* mapping_ = nullptr;  // the guard page, then the stack
  std::size_t mapping_bytes_ = 0;
  char* stack_ = nullptr;
  std::size_t stack_bytes_;
  ucontext_t own_{};
  ucontext_t caller_{};
  bool started_ = false;
  bool finished_ = false;
  std::exception_ptr escaped_;
  // The resumer's stack, for AddressSanitizer, which must be told of every
  // change of stack.
  const void* caller_stack_ = nullptr;
  std::size_t caller_stack_bytes_ = 0;
  void* caller_fake_stack_ = nullptr;
  void* own_fake_stack_ = nullptr;
};

}  // namespace test_support
