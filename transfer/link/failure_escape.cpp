// The failure escape is an exception that only set_fail_point catches: it
// derives from nothing, so no handler for ordinary errors can swallow it on
// its way up.
#include "transfer/link/exchange.h"

namespace qx {
namespace {

struct FailureEscape {
  int outcome;
};

}  // namespace

int set_fail_point(const std::function<void()>& operation) {
  try {
    operation();
    return 0;
  } catch (const FailureEscape& escape) {
    return escape.outcome;
  }
}

void fail(int code) { throw FailureEscape{code == 0 ? OUTCOME_DONE : code}; }

}  // namespace qx
