#pragma once
#include <functional>

#include "transfer/console/messages.h"
#include "transfer/protocol/transfer_report.h"

// The entry around one file's transfer: the connection, the fail point and
// the report that completes the file's line.
namespace qx {

// Opens the connection, runs the operation under the fail point, reports its
// outcome and closes the connection (closing a PC file left open). Returns
// the outcome; an operation that returns normally counts as OUTCOME_DONE.
int run_file_entry(const std::function<void()>& operation);

// Starts a file's line for a file refused before any message, then fails
// with OUTCOME_BAD_NAME. The name is reported as one from the handheld, so
// that its control characters never reach a terminal.
[[noreturn]] void fail_bad_name(Direction direction, const char* name);

}  // namespace qx
