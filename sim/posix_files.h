#pragma once
#include <sys/types.h>

#include <cstddef>
#include <cstdint>

// Small helpers over POSIX file calls.
namespace sim {

// 0666 less the umask: the mode a new file gets.
mode_t default_file_mode();
// Both retry after EINTR and return false on an error or a short end.
bool write_all(int fd, const std::uint8_t* data, std::size_t length);
bool read_all(int fd, std::uint8_t* data, std::size_t length);

}  // namespace sim

namespace sim {

// A file descriptor closed when it goes out of scope.
class Descriptor {
 public:
  explicit Descriptor(int fd) : fd_(fd) {}
  Descriptor(const Descriptor&) = delete;
  Descriptor& operator=(const Descriptor&) = delete;
  ~Descriptor();
  int get() const { return fd_; }

 private:
  int fd_;
};

}  // namespace sim
