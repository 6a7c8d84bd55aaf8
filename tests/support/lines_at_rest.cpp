#include "tests/support/lines_at_rest.h"

#include "transfer/link/line.h"

namespace test_support {

void lines_at_rest() { qx::delay_ticks(qx::TURNAROUND_TICKS); }

}  // namespace test_support
