#pragma once
#include <memory>
#include <string>
#include <string_view>

#include "platform/port/port.h"

// The forms of QX_PORT: empty is /dev/parport0, a path (starting with "/",
// "./" or "../") a ppdev device, cable:PATH and cable-peer:PATH the two ends
// of a virtual cable.
namespace port {

constexpr std::string_view DEFAULT_DEVICE = "/dev/parport0";

enum class PortKind { PPDEV, CABLE_PC, CABLE_HANDHELD };

struct PortSelection {
  PortKind kind = PortKind::PPDEV;
  std::string path;  // the device or the cable file
};

// Reads a QX_PORT value without opening anything (the port check reports on
// the port before it opens it); throws PortError when the form is none of these.
PortSelection parse_port_selection(std::string_view selection);

// Opens the port that selection names; throws PortError when the form is
// none of these or the port cannot be opened or claimed.
std::unique_ptr<Port> open_port(std::string_view selection);

}  // namespace port
