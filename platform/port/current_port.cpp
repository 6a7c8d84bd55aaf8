// The port in force. It is opened on first use, so that commands that never
// reach the link do not need one; a port that cannot be had ends the program.
#include "platform/port/current_port.h"

#include <cstdio>
#include <cstdlib>
#include <memory>

#include "platform/dos/way_out.h"
#include "platform/port/port_error.h"
#include "platform/port/port_selection.h"

namespace port {
namespace {

// Destroyed at the end of the program, which releases a claimed port.
std::unique_ptr<Port> selected_port;
Port* replacement_port = nullptr;

std::unique_ptr<Port> open_selected_port() {
  const char* selection = std::getenv("QX_PORT");
  try {
    return open_port(selection != nullptr ? selection : "");
  } catch (const PortError& error) {
    dos::leave_nothing_behind();
    std::fprintf(stderr, "%s\n", error.what());
    std::exit(EXIT_NO_PORT);
  }
}

}  // namespace

Port& current_port() {
  if (replacement_port != nullptr) return *replacement_port;
  if (!selected_port) selected_port = open_selected_port();
  return *selected_port;
}

void set_port(Port* replacement) {
  replacement_port = replacement;
  if (replacement == nullptr) selected_port.reset();
}

}  // namespace port
