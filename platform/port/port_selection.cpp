/*
 * Turns a QX_PORT value into an open port in two steps: parse_port_selection only sorts the text
 * into a kind and a path, and open_port then constructs the port of that kind. The constructors do
 * the opening, so a port that is returned is ready for use. A wrong form and a port that cannot be
 * had both come out as PortError.
 */
#include "platform/port/port_selection.h"

#include <string>

#include "platform/port/cable_port.h"
#include "platform/port/port_error.h"
#include "platform/port/ppdev_port.h"

namespace port {
namespace {

constexpr std::string_view CABLE_PREFIX = "cable:";
constexpr std::string_view CABLE_PEER_PREFIX = "cable-peer:";

bool is_device_path(std::string_view selection) {
  // A bare name such as parport0 does not count as a path, and parse_port_selection refuses it.
  return selection.starts_with("/") || selection.starts_with("./") || selection.starts_with("../");
}

PortSelection cable_selection(std::string_view selection, std::string_view prefix, PortKind kind) {
  const std::string_view path = selection.substr(prefix.size());
  if (path.empty()) {
    throw PortError("QX: QX_PORT=" + std::string(selection) + " names no cable file; write " + std::string(prefix) +
                    "PATH");
  }
  return {kind, std::string(path)};
}

}  // namespace

PortSelection parse_port_selection(std::string_view selection) {
  if (selection.empty()) return {PortKind::PPDEV, std::string(DEFAULT_DEVICE)};
  // The order of the two prefix tests does not matter: cable-peer:x does not start with cable:, as
  // the sixth character differs.
  if (selection.starts_with(CABLE_PREFIX)) return cable_selection(selection, CABLE_PREFIX, PortKind::CABLE_PC);
  if (selection.starts_with(CABLE_PEER_PREFIX)) {
    return cable_selection(selection, CABLE_PEER_PREFIX, PortKind::CABLE_HANDHELD);
  }
  if (is_device_path(selection)) return {PortKind::PPDEV, std::string(selection)};
  throw PortError("QX: QX_PORT=" + std::string(selection) +
                  " is no port; give a ppdev device path such as /dev/parport0, cable:PATH or cable-peer:PATH");
}

std::unique_ptr<Port> open_port(std::string_view selection) {
  const PortSelection chosen = parse_port_selection(selection);
  switch (chosen.kind) {
    case PortKind::CABLE_PC:
      return std::make_unique<CablePort>(chosen.path, CableEnd::PC);
    case PortKind::CABLE_HANDHELD:
      return std::make_unique<CablePort>(chosen.path, CableEnd::HANDHELD);
    // Leaves the switch for the ppdev return below it.
    case PortKind::PPDEV:
      break;
  }
  return std::make_unique<PpdevPort>(chosen.path);
}

}  // namespace port
