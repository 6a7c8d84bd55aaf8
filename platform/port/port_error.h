#pragma once
#include <stdexcept>
#include <string>

// Why a port could not be opened or claimed: one line that names the
// device, the reason and the remedy.
namespace port {

struct PortError : std::runtime_error {
  explicit PortError(const std::string& line) : std::runtime_error(line) {}
};

}  // namespace port
