#pragma once
#include <sched.h>

// Pins this process, and every child it starts meanwhile, to the first core
// it may use, for the lifetime of the OneCore: both ends of a cable then
// share one processor.
namespace test_support {

class OneCore {
 public:
  OneCore();
  ~OneCore();
  OneCore(const OneCore&) = delete;
  OneCore& operator=(const OneCore&) = delete;

 private:
  cpu_set_t allowed_{};
};

}  // namespace test_support
