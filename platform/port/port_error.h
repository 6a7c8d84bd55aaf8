#pragma once
#include <stdexcept>
#include <string>

// Why a port could not be opened or claimed: one line that names the
// device, the reason and the remedy.
namespace port {

// The exit code of a program whose port cannot be had or fails.
constexpr int EXIT_NO_PORT = 2;

struct PortError : std::runtime_error {
  explicit PortError(const std::string& line) : std::runtime_error(line) {}
};

}  // namespace port
