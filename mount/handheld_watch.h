#pragma once
#include <cstdint>

#include "platform/port/port.h"

// The port as a mount call sees it: whether the handheld's lines moved since
// the call began. A handheld that never stirred has taken nothing of the
// call, so the call may end at any time without leaving it out of step.
namespace qx_mount {

class HandheldWatch : public port::Port {
 public:
  explicit HandheldWatch(port::Port& line) : line_(line) {}

  void write_data(std::uint8_t value) override { line_.write_data(value); }
  std::uint8_t read_status() override;
  bool is_file(dev_t device, ino_t inode) const override { return line_.is_file(device, inode); }

  bool stirred() const { return stirred_; }

 private:
  port::Port& line_;
  bool looked_ = false;
  std::uint8_t first_ = 0;
  bool stirred_ = false;
};

// Puts a HandheldWatch over the port in force for as long as it lives.
class HandheldWatchInForce {
 public:
  HandheldWatchInForce();
  ~HandheldWatchInForce();
  HandheldWatchInForce(const HandheldWatchInForce&) = delete;
  HandheldWatchInForce& operator=(const HandheldWatchInForce&) = delete;

  bool stirred() const { return watch_.stirred(); }

 private:
  port::Port& line_;
  HandheldWatch watch_;
};

}  // namespace qx_mount
