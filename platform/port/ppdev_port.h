#pragma once
#include <cstdint>
#include <string>

#include "platform/port/port.h"

// A real printer port through the kernel's ppdev driver: claimed while the
// object lives, in compatibility mode with the data lines driven forward,
// the data register written with PPWDATA, the status register read with
// PPRSTATUS. It is released with the PC's clock line high on every way out:
// when the object ends (the program's end, Esc, a failure) and when SIGINT,
// SIGTERM, SIGHUP or SIGQUIT ends the program.
namespace port {

class PpdevPort : public Port {
 public:
  // Opens, claims and sets up the device; throws PortError when it cannot.
  explicit PpdevPort(const std::string& device);
  ~PpdevPort() override;
  PpdevPort(const PpdevPort&) = delete;
  PpdevPort& operator=(const PpdevPort&) = delete;

  // A request that fails once the port is claimed (the port unplugged or
  // gone, ENODEV, EIO) ends the program: the port released, one line on
  // standard error naming the device and the error, exit code 2.
  void write_data(std::uint8_t value) override;
  std::uint8_t read_status() override;

 private:
  [[noreturn]] void fail(int error) const;

  std::string device_;
  int fd_ = -1;
};

}  // namespace port
