/*
 * Runs one file's transfer between opening and closing the connection; a failure raised inside the
 * operation comes back as set_fail_point's value, so the report and the close follow either way.
 */
#include "transfer/protocol/file_entry.h"

#include "transfer/console/console_output.h"
#include "transfer/link/exchange.h"

namespace qx {

int run_file_entry(const std::function<void()>& operation) {
  TransferReport& report = transfer_report();
  connection_open();
  report.waiting();
  int outcome = set_fail_point(operation);
  if (outcome == 0) outcome = OUTCOME_DONE;
  report.file_ended(outcome);
  connection_close();
  report.closed();
  return outcome;
}

void fail_bad_name(Direction direction, const char* name) {
  transfer_report().file_started(direction, name, true);
  fail(OUTCOME_BAD_NAME);
}

}  // namespace qx
