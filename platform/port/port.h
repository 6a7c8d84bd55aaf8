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

}  // namespace port
