#pragma once
#include <memory>
#include <string_view>

#include "platform/port/port.h"

// The forms of QX_PORT: empty is /dev/parport0, a path (starting with "/",
// "./" or "../") a ppdev device, cable:PATH and cable-peer:PATH the two ends
// of a virtual cable.
namespace port {

constexpr std::string_view DEFAULT_DEVICE = "/dev/parport0";

// Opens the port that selection names; throws PortError when the form is
// none of these or the port cannot be opened or claimed.
std::unique_ptr<Port> open_port(std::string_view selection);

}  // namespace port
