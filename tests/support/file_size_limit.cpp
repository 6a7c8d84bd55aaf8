/*
 * Lowers the process's file-size limit and later restores both the limit and the signal handler
 * saved beforehand.
 */
#include "tests/support/file_size_limit.h"

#include <csignal>
#include <stdexcept>

namespace test_support {

FileSizeLimit::FileSizeLimit(long bytes) {
  if (bytes < 0) return;
  if (::getrlimit(RLIMIT_FSIZE, &previous_) != 0) throw std::runtime_error("getrlimit failed");
  previous_handler_ = std::signal(SIGXFSZ, SIG_IGN);
  rlimit limit = previous_;
  // The hard limit stays as it was, so the destructor may raise the soft one again without
  // privileges.
  limit.rlim_cur = static_cast<rlim_t>(bytes);
  if (::setrlimit(RLIMIT_FSIZE, &limit) != 0) throw std::runtime_error("setrlimit failed");
  set_ = true;
}

FileSizeLimit::~FileSizeLimit() {
  if (!set_) return;
  ::setrlimit(RLIMIT_FSIZE, &previous_);
  std::signal(SIGXFSZ, previous_handler_);
}

}  // namespace test_support
