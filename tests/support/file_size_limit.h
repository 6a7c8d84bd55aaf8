#pragma once
#include <sys/resource.h>

// A limit on the size of the files this process writes while it lives (a
// full disk), with SIGXFSZ ignored so that a write past it fails instead of
// ending the process.
namespace test_support {

class FileSizeLimit {
 public:
  // bytes < 0: no limit is set.
  explicit FileSizeLimit(long bytes);
  ~FileSizeLimit();
  FileSizeLimit(const FileSizeLimit&) = delete;
  FileSizeLimit& operator=(const FileSizeLimit&) = delete;

 private:
  bool set_ = false;
  rlimit previous_{};
  void (*previous_handler_)(int) = nullptr;
};

}  // namespace test_support
