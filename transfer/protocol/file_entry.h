#pragma once
#include <functional>

#include "transfer/console/messages.h"

// The entry around one file's transfer: the connection, the fail point and
// the report that completes the file's line.
namespace qx {

// Completes the status line for an outcome: "... successful", nothing for
// OUTCOME_QUIET, or " - Failed: " and the outcome's message.
void report_outcome(int outcome);

// Opens the connection, runs the operation under the fail point, reports its
// outcome and closes the connection (closing a PC file left open). Returns
// the outcome; an operation that returns normally counts as OUTCOME_DONE.
int run_file_entry(const std::function<void()>& operation);

// Shows the start of a file's line, "Transmitting " or "Receiving " and the
// name, for a file refused before any message, then fails with
// OUTCOME_BAD_NAME. Control characters of the name show as "?".
[[noreturn]] void fail_bad_name(MessageId status, const char* name);

}  // namespace qx
