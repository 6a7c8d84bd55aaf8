#pragma once
#include <linux/parport.h>

#include <cstdint>
#include <map>
#include <string>

// The PC's printer port as the kernel's ppdev driver shows it to programs,
// with the PC end of a virtual cable as its pins: the data register's D0 and
// D1 drive the cable's PC byte, and the status register shows the cable's
// Select and Paper End among the levels of an idle printer. Each opener is
// known by a number; requests are ppdev's ioctl requests.
namespace sim {

class PrinterPort {
 public:
  // cable_bytes: the two mapped bytes of the cable's PC end.
  // The data register starts as the pins stand.
  explicit PrinterPort(std::uint8_t* cable_bytes);

  void open(std::uint64_t opener);
  // A close while claimed releases the port, as the driver does.
  void close(std::uint64_t opener);
  // 0, or the negative errno that ppdev gives. data holds the request's
  // argument, as large as the request's number says.
  int request(std::uint64_t opener, unsigned long command, void* data);

  // What a test looks at: "claimed: no\nlast claim: released\npc clock: high\n..."
  std::string state_text() const;

 private:
  struct Opener {
    bool claimed = false;
    bool exclusive = false;
  };
  enum class LastClaim { none, released, closed_unreleased };

  int claim(Opener& opener);
  void release(Opener& opener, LastClaim how);
  int register_request(unsigned long command, void* data);
  void drive_cable();

  std::uint8_t* cable_;
  std::map<std::uint64_t, Opener> openers_;
  bool held_ = false;
  LastClaim last_claim_ = LastClaim::none;
  // The port's own state, which outlasts its holders: a program that comes
  // next finds the mode and the direction as the one before left them.
  int mode_ = IEEE1284_MODE_COMPAT;
  bool reverse_ = false;
  std::uint8_t data_ = 0;
  std::uint8_t control_ = PARPORT_CONTROL_INIT | PARPORT_CONTROL_SELECT;  // as the port driver leaves it
};

}  // namespace sim
