#pragma once

// Server mode: QX answers the handheld's requests until it quits or the PC
// user presses Esc.
namespace qx {

// Serves requests under the fail point again and again, reporting each
// transfer, until OUTCOME_QUIET arrives.
void server_entry();
// Waits for requests and serves them; returns after a file transfer that
// succeeded, else leaves through the failure escape.
void serve_requests();

}  // namespace qx
