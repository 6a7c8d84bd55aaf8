#pragma once
#include <cstdint>
#include <string>

#include "platform/port/cable_file.h"
#include "platform/port/port.h"

// One end of the virtual cable (the format is in cable_format.h). The PC end
// writes offset 0 and reads the status byte at offset 1. The handheld end
// lets a second QX play the handheld: it sees the PC's D0 and D1 as the
// status bits Select and Paper End, and its own data and clock go out as
// those two bits of offset 1, in one store.
namespace port {

class CablePort : public Port {
 public:
  // Maps the cable file, creating it with the idle levels when it does not
  // exist yet, and locks this end of it while the object lives; throws
  // PortError when it cannot or another program holds this end. A cable
  // file cut short while mapped ends the program (cable_file.h).
  CablePort(const std::string& path, CableEnd end);

  void write_data(std::uint8_t value) override;
  std::uint8_t read_status() override;
  bool is_file(dev_t device, ino_t inode) const override;

 private:
  CableEnd end_;
  CableFile file_;
};

}  // namespace port
