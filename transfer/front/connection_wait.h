#pragma once

// QX_WAIT=SECONDS: how long each exchange of a send, fetch or list waits for
// the handheld before it ends as a communications error, so that a script
// can tell "no handheld" from "nothing there". Unset or empty: until Esc.
namespace qx {

// Reads QX_WAIT and sets the link's connection limit from it; a value that
// is not a number of seconds above 0 ends the program with one line on
// standard error and exit code 2.
void apply_connection_wait();

// The exit code of a run whose batches ended as code says: where a wait ran
// out and nothing else made it non-zero (a listing that failed, a fetch that
// found no list), 2, so that a script can tell "no handheld" from "nothing
// there".
int exit_code_after_waits(int code);

}  // namespace qx
