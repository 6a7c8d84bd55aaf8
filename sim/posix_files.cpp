/*
 * Loops over read and write until the whole length has moved, as one call may move less, and finds
 * the mode for new files.
 */
#include "sim/posix_files.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

namespace sim {

mode_t default_file_mode() {
  const mode_t mask = umask(0);
  // The mask can be read just by setting it, so it's put back at once; 022 gives 0644.
  umask(mask);
  return 0666 & ~mask;
}

bool write_all(int fd, const std::uint8_t* data, std::size_t length) {
  while (length > 0) {
    const ssize_t written = write(fd, data, length);
    if (written < 0 && errno == EINTR) continue;
    if (written <= 0) return false;
    data += written;
    length -= static_cast<std::size_t>(written);
  }
  return true;
}

bool read_all(int fd, std::uint8_t* data, std::size_t length) {
  while (length > 0) {
    const ssize_t got = read(fd, data, length);
    if (got < 0 && errno == EINTR) continue;
    // Zero means the file ended early.
    if (got <= 0) return false;
    data += got;
    length -= static_cast<std::size_t>(got);
  }
  return true;
}

}  // namespace sim

namespace sim {

Descriptor::~Descriptor() {
  if (fd_ >= 0) close(fd_);
}

}  // namespace sim
