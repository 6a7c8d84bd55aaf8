/*
 * Saves the affinity mask, narrows it to the lowest core set in it, and puts the saved mask back
 * on destruction.
 */
#include "tests/support/one_core.h"

#include <stdexcept>

namespace test_support {

OneCore::OneCore() {
  if (sched_getaffinity(0, sizeof allowed_, &allowed_) != 0) throw std::runtime_error("cannot read the affinity");
  cpu_set_t one;
  CPU_ZERO(&one);
  for (int cpu = 0; cpu < CPU_SETSIZE; ++cpu) {
    if (CPU_ISSET(cpu, &allowed_)) {
      // With cores 2 and 3 allowed, only 2 is kept.
      CPU_SET(cpu, &one);
      break;
    }
  }
  if (sched_setaffinity(0, sizeof one, &one) != 0) throw std::runtime_error("cannot pin to one core");
}

OneCore::~OneCore() { sched_setaffinity(0, sizeof allowed_, &allowed_); }

}  // namespace test_support
