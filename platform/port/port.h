#pragma once
#include <sys/types.h>

#include <cstdint>

// The printer port as the link sees it: the data register written, the status
// register read (Select bit 4, Paper End bit 5, uninverted).
namespace port {

class Port {
 public:
  virtual ~Port() = default;
  virtual void write_data(std::uint8_t value) = 0;
  virtual std::uint8_t read_status() = 0;
  // Whether the port is the file with that device and inode number (the
  // cable file of a virtual cable), so that nothing is written over it.
  virtual bool is_file(dev_t, ino_t) const { return false; }
};

// The port that QX_PORT selects, opened when first asked for: unset or empty
// is /dev/parport0, a path is a ppdev device, cable:PATH the PC end of a
// virtual cable, cable-peer:PATH its handheld end. A port that cannot be
// opened or claimed ends the program with one line on standard error and
// exit code 2.
Port& current_port();
void set_port(Port* replacement);  // tests; nullptr returns to QX_PORT

}  // namespace port
