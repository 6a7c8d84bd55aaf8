#pragma once
#include "platform/port/port.h"

namespace port {

// The port that QX_PORT selects, opened when first asked for: unset or empty
// is /dev/parport0, a path is a ppdev device, cable:PATH the PC end of a
// virtual cable, cable-peer:PATH its handheld end. A port that cannot be
// opened or claimed ends the program with one line on standard error and
// exit code 2.
Port& current_port();
void set_port(Port* replacement);  // tests; nullptr returns to QX_PORT

}  // namespace port
