/*
 * Moves a file's contents over the exchanger in either direction. Sending reads the descriptor
 * block by block and then waits for the receiver's status. Receiving collects the blocks in a
 * temporary file, gives it the final name once they have all come, and only then sends the status.
 * An exception from the exchanger leaves both functions at once, and the destructor of the
 * incoming file then removes what was collected.
 */
#include "sim/file_data.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <vector>

#include "platform/dos/dos_time.h"
#include "sim/posix_files.h"

namespace sim {
namespace {

// With a block size of 0 the transfer loops would move 0 bytes a round and never end. An empty
// file sends no data blocks, so there the size does not matter.
void require_block_size(std::uint32_t size, std::uint16_t block_size) {
  if (size > 0 && block_size == 0) throw ExchangeFailed{"a block size of 0 was agreed"};
}

std::string folder_of(const std::string& path) {
  const auto slash = path.rfind('/');
  return slash == std::string::npos ? "." : path.substr(0, slash);
}

// A file being received: it takes the final name only when committed, and
// disappears when abandoned.
class IncomingFile {
 public:
  explicit IncomingFile(const std::string& path) : path_(path) {
    // The same folder keeps both names on one file system, which rename needs.
    temp_ = folder_of(path) + "/.corvantix-XXXXXX";
    fd_ = mkstemp(temp_.data());
    if (fd_ < 0) {
      problem_ = "cannot create " + path + ": " + std::strerror(errno);
    } else {
      // mkstemp creates the file for its owner alone, so the usual mode is set here.
      fchmod(fd_, default_file_mode());
    }
  }
  IncomingFile(const IncomingFile&) = delete;
  IncomingFile& operator=(const IncomingFile&) = delete;
  ~IncomingFile() {
    if (fd_ >= 0) close(fd_);
    if (!committed_ && !temp_.empty()) unlink(temp_.c_str());
  }

  bool usable() const { return problem_.empty(); }
  const std::string& problem() const { return problem_; }

  // Does nothing once a problem is recorded, so the caller can go on draining blocks and the first
  // error is the one reported.
  void write_block(const std::uint8_t* data, std::size_t length) {
    if (usable() && !write_all(fd_, data, length)) {
      problem_ = "cannot write " + path_ + ": " + std::strerror(errno);
    }
  }

  void commit(const FileHeader& header) {
    const std::time_t when = dos::unpack_dos_time({header.time, header.date});
    const timespec times[2] = {{when, 0}, {when, 0}};
    // Comes after the last write, which would change the modification time again, and before
    // close, while the descriptor is still valid.
    if (when != static_cast<std::time_t>(-1)) futimens(fd_, times);
    // Some file systems report a failed write only at close, so the result counts before the
    // rename. Clearing fd_ keeps the destructor from closing it twice.
    if (close(fd_) != 0) problem_ = "cannot write " + path_ + ": " + std::strerror(errno);
    fd_ = -1;
    if (usable() && rename(temp_.c_str(), path_.c_str()) != 0) {
      problem_ = "cannot store " + path_ + ": " + std::strerror(errno);
    }
    committed_ = usable();
  }

 private:
  std::string path_;
  std::string temp_;
  int fd_ = -1;
  bool committed_ = false;
  std::string problem_;
};

void send_final_status(Exchanger& exchanger, std::uint8_t code) {
  std::uint8_t message[SHORT_MESSAGE_SIZE] = {code, 0, 0};
  exchanger.send(message, sizeof message);
}

}  // namespace

std::uint8_t send_file_data(Exchanger& exchanger, int fd, std::uint32_t size,
                            std::uint16_t block_size) {
  require_block_size(size, block_size);
  std::vector<std::uint8_t> block(block_size);
  for (std::uint32_t remaining = size; remaining > 0;) {
    // 1000 bytes in blocks of 512 go as 512 and then 488.
    const std::size_t length = remaining < block_size ? remaining : block_size;
    if (!read_all(fd, block.data(), length)) {
      throw ExchangeFailed{"the file could not be read to its end"};
    }
    exchanger.send(block.data(), length);
    remaining -= static_cast<std::uint32_t>(length);
  }
  std::uint8_t status[SHORT_MESSAGE_SIZE] = {};
  const std::size_t got = exchanger.receive(status, sizeof status);
  return got > 0 ? status[0] : 0;
}

Received receive_file_data(Exchanger& exchanger, const std::string& path,
                           const FileHeader& header, std::uint16_t block_size, bool refuse) {
  require_block_size(header.size, block_size);
  IncomingFile file(path);
  std::vector<std::uint8_t> block(block_size);
  for (std::uint32_t remaining = header.size; remaining > 0;) {
    const std::size_t expected = remaining < block_size ? remaining : block_size;
    // The capacity is the expected length, so a longer block already fails in the exchanger; the
    // check below catches a shorter one.
    const std::size_t got = exchanger.receive(block.data(), expected);
    if (got != expected) {
      throw ExchangeFailed{"a data block of " + std::to_string(got) + " bytes came, " +
                           std::to_string(expected) + " expected"};
    }
    file.write_block(block.data(), got);
    remaining -= static_cast<std::uint32_t>(got);
  }
  Received received;
  if (refuse) {
    received.problem = "refused, as asked";
  } else {
    if (file.usable()) file.commit(header);
    received.stored = file.usable();
    received.problem = file.problem();
  }
  // Sent after the commit, so ST_EXISTS means that the file already has its final name.
  send_final_status(exchanger, received.stored ? ST_EXISTS : ST_REFUSED);
  return received;
}

}  // namespace sim
