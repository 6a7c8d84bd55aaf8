#include "transfer/protocol/file_entry.h"

#include "transfer/front/console_output.h"
#include "transfer/link/exchange.h"

namespace qx {

void report_outcome(int outcome) {
  if (outcome == 0 || outcome == OUTCOME_DONE) {
    print_message(MSG_SUCCESSFUL);
  } else if (outcome > OUTCOME_QUIET) {
    print_message(MSG_FAILED);
    print_message(static_cast<MessageId>(outcome));
  }
}

int run_file_entry(const std::function<void()>& operation) {
  connection_open();
  int outcome = set_fail_point(operation);
  if (outcome == 0) outcome = OUTCOME_DONE;
  report_outcome(outcome);
  connection_close();
  return outcome;
}

void fail_bad_name(MessageId status, const char* name) {
  show_status(status);
  write_received_text(name);
  fail(OUTCOME_BAD_NAME);
}

}  // namespace qx
