#pragma once
#include <sys/types.h>

#include <cstdint>
#include <memory>
#include <string>

// The cable file (cable_format.h) held by one program: opened, created with
// the idle levels when it does not exist yet, checked (its form and its line
// levels, before anything is written to it), the end's byte locked
// and both bytes mapped and guarded. QX's port, the simulated Corvantix's
// wire and the port check's watch all hold the cable through it; what the
// bytes mean to each stays with each.
namespace port {

enum class CableEnd { PC, HANDHELD };

// Why a cable file cannot be used, for each program to tell in its own words.
struct CableFailure {
  // LEVELS: a file of the right form whose bytes hold more than line levels.
  enum class Step { CREATE, OPEN, EXAMINE, FORM, LEVELS, LOCK, IN_USE, MAP };
  Step step;
  int error = 0;        // the errno of CREATE, OPEN, EXAMINE, LOCK and MAP
  bool regular = true;  // FORM: false when it is no regular file at all
  long long size = 0;   // FORM: the regular file's size
  long holder = 0;      // IN_USE: the holder's process id, 0 when it cannot be told
  std::uint32_t offset = 0;  // LEVELS: the first byte that holds other bits,
  std::uint8_t value = 0;    // and what it holds
};

// What a LEVELS failure found, in words: "its byte 0 holds 0x61, ...".
std::string stray_levels(const CableFailure& failure);

class CableFile {
 public:
  // One end of the cable, locked against a second program at the same end
  // while the object lives; throws CableFailure. A file cut short while it
  // is mapped ends the program: restore() (when given; async-signal-safe),
  // then cut_short_line on standard error, then exit code 2.
  CableFile(const std::string& path, CableEnd end, const std::string& cut_short_line, void (*restore)() = nullptr);
  // A watcher of both bytes that writes neither and locks nothing; nullptr
  // while there is no cable file of the right form at path.
  static std::unique_ptr<CableFile> watch(const std::string& path, const std::string& cut_short_line);
  ~CableFile();
  CableFile(const CableFile&) = delete;
  CableFile& operator=(const CableFile&) = delete;

  // The two mapped bytes (load_cable_byte, store_cable_byte); a watcher's
  // may only be read.
  std::uint8_t* bytes() const { return bytes_; }
  bool is_file(dev_t device, ino_t inode) const { return device == device_ && inode == inode_; }

 private:
  CableFile() = default;
  void map(int protection, const std::string& cut_short_line, void (*restore)());

  int fd_ = -1;  // an end's stays open: it holds the lock
  std::uint8_t* bytes_ = nullptr;
  dev_t device_ = 0;
  ino_t inode_ = 0;
};

}  // namespace port
