#pragma once
#include <cstdint>
#include <string>

#include "platform/port/port.h"

// One end of the virtual cable (the format is in cable_format.h). The PC end
// writes offset 0 and reads the status byte at offset 1. The handheld end
// lets a second QX play the handheld: it sees the PC's D0 and D1 as the
// status bits Select and Paper End, and its own data and clock go out as
// those two bits of offset 1, in one store.
namespace port {

enum class CableEnd { PC, HANDHELD };

class CablePort : public Port {
 public:
  // Maps the cable file, creating it with the idle levels when it does not
  // exist yet, and locks this end of it while the object lives; throws
  // PortError when it cannot or another program holds this end. A cable
  // file cut short while mapped ends the program (cable_hold.h).
  CablePort(const std::string& path, CableEnd end);
  ~CablePort() override;
  CablePort(const CablePort&) = delete;
  CablePort& operator=(const CablePort&) = delete;

  void write_data(std::uint8_t value) override;
  std::uint8_t read_status() override;
  bool is_file(dev_t device, ino_t inode) const override;

 private:
  int fd_ = -1;  // kept open: it holds the lock
  std::uint8_t* bytes_ = nullptr;
  std::uint8_t* written_ = nullptr;  // the byte this end owns
  std::uint8_t* read_ = nullptr;     // the byte the other end owns
  CableEnd end_;
  dev_t device_ = 0;
  ino_t inode_ = 0;
};

}  // namespace port
