#pragma once
#include <functional>

#include "platform/port/port.h"

// The port as a mount call sees it: as soon as the caller is gone, the next
// look at the lines leaves the exchange by the failure escape, with the PC's
// lines at rest, wherever in a block it was. A block takes seconds on the
// cable; the caller is answered at once.
namespace qx_mount {

class AbandoningPort : public port::Port {
 public:
  AbandoningPort(port::Port& line, const std::function<bool()>& caller_gone) : line_(line), caller_gone_(caller_gone) {}

  void write_data(std::uint8_t value) override { line_.write_data(value); }
  std::uint8_t read_status() override;
  bool is_file(dev_t device, ino_t inode) const override { return line_.is_file(device, inode); }

  bool abandoned() const { return abandoned_; }

 private:
  port::Port& line_;
  const std::function<bool()>& caller_gone_;
  bool abandoned_ = false;
};

// Puts an AbandoningPort over the port in force for as long as it lives.
class AbandoningPortInForce {
 public:
  explicit AbandoningPortInForce(const std::function<bool()>& caller_gone);
  ~AbandoningPortInForce();
  AbandoningPortInForce(const AbandoningPortInForce&) = delete;
  AbandoningPortInForce& operator=(const AbandoningPortInForce&) = delete;

  bool abandoned() const { return port_.abandoned(); }

 private:
  port::Port& line_;
  AbandoningPort port_;
};

}  // namespace qx_mount
