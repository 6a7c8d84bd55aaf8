#pragma once
#include <cstdint>
#include <memory>
#include <string>

#include "platform/port/cable_file.h"

// The handheld's end of the link: it reads the PC's data register (D0 the
// PC's data, D1 the PC's clock) and writes its own status lines (Select its
// data, Paper End its clock) in one store.
namespace sim {

class Wire {
 public:
  virtual ~Wire() = default;
  virtual std::uint8_t read_pc() = 0;
  virtual void write_status(std::uint8_t status) = 0;
};

// The two bytes of a virtual cable as one end sees them. Normally the
// handheld's end. At the PC's end (so that one simulator can talk to
// another) it reads the status byte and writes the PC's byte, with Select
// and Paper End carried on D0 and D1.
class CableWire : public Wire {
 public:
  CableWire(std::uint8_t* bytes, bool pc_end) : bytes_(bytes), pc_end_(pc_end) {}

  std::uint8_t read_pc() override;
  void write_status(std::uint8_t status) override;

 protected:
  std::uint8_t* bytes_;
  bool pc_end_;
};

// One end of a virtual cable file, created with the idle levels when it
// does not exist yet, and locked while it is open (a second program at the
// same end is refused); its own byte is left at idle when the end is closed.
// A cable file cut short while in use ends the program with exit code 2.
class CableEnd final : public CableWire {
 public:
  explicit CableEnd(bool pc_end = false) : CableWire(nullptr, pc_end) {}
  ~CableEnd() override;

  // Throws Failure (failure.h) saying why the cable cannot be used.
  void open(const std::string& path);
  // The two mapped bytes, for a part that plays the end itself.
  std::uint8_t* bytes() const { return bytes_; }

 private:
  std::unique_ptr<port::CableFile> file_;
};

}  // namespace sim
