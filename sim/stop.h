#pragma once

// A stop asked for by SIGTERM, SIGINT or SIGHUP. The waits on the cable look
// at it between their rounds and leave by throwing Stopped, so that the program ends cleanly: the
// lines back at idle, no temporary file left behind.
namespace sim {

struct Stopped {};

void install_stop_handlers();
bool stop_requested();
void throw_if_stopped();

}  // namespace sim
