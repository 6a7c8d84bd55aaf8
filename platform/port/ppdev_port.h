#pragma once
#include <cstdint>
#include <string>

#include "platform/port/port.h"

// A real printer port through the kernel's ppdev driver: claimed while the
// object lives, the data register written with PPWDATA, the status register
// read with PPRSTATUS.
namespace port {

class PpdevPort : public Port {
 public:
  // Opens and claims the device; throws PortError when it cannot.
  explicit PpdevPort(const std::string& device);
  ~PpdevPort() override;
  PpdevPort(const PpdevPort&) = delete;
  PpdevPort& operator=(const PpdevPort&) = delete;

  void write_data(std::uint8_t value) override;
  std::uint8_t read_status() override;

 private:
  int fd_ = -1;
};

}  // namespace port
