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
  return selection.starts_with("/") || selection.starts_with("./") || selection.starts_with("../");
}

std::unique_ptr<Port> open_cable(std::string_view selection, std::string_view prefix, CableEnd end) {
  const std::string_view path = selection.substr(prefix.size());
  if (path.empty()) {
    throw PortError("QX: QX_PORT=" + std::string(selection) + " names no cable file; write " + std::string(prefix) +
                    "PATH");
  }
  return std::make_unique<CablePort>(std::string(path), end);
}

}  // namespace

std::unique_ptr<Port> open_port(std::string_view selection) {
  if (selection.empty()) return std::make_unique<PpdevPort>(std::string(DEFAULT_DEVICE));
  if (selection.starts_with(CABLE_PREFIX)) return open_cable(selection, CABLE_PREFIX, CableEnd::PC);
  if (selection.starts_with(CABLE_PEER_PREFIX)) return open_cable(selection, CABLE_PEER_PREFIX, CableEnd::HANDHELD);
  if (is_device_path(selection)) return std::make_unique<PpdevPort>(std::string(selection));
  throw PortError("QX: QX_PORT=" + std::string(selection) +
                  " is no port; give a ppdev device path such as /dev/parport0, cable:PATH or cable-peer:PATH");
}

}  // namespace port
