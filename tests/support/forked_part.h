#pragma once
#include <sys/types.h>

#include <chrono>
#include <functional>
#include <string>

// A function of the test's own code run in a child process, for what needs
// a process of its own: the other end of a cable, code that ends its
// program. The function's result is the child's exit code, and its standard
// error is collected. Every wait is bounded; a child still running when its
// ForkedPart ends is killed.
namespace test_support {

class ForkedPart {
 public:
  explicit ForkedPart(const std::function<int()>& part);
  ForkedPart(const ForkedPart&) = delete;
  ForkedPart& operator=(const ForkedPart&) = delete;
  ~ForkedPart();

  // Whether the child ended in time; then exit_code() holds its code, or
  // 128 plus the signal that ended it, and errors() all it wrote there.
  bool wait(std::chrono::seconds timeout);
  int exit_code() const { return exit_code_; }
  const std::string& errors() const { return errors_; }
  // The processor time it used, user and system.
  double cpu_seconds() const { return cpu_seconds_; }

 private:
  void read_errors();

  pid_t pid_ = -1;
  int process_ = -1;  // a pidfd: readable once the child has ended
  int errors_pipe_ = -1;
  bool errors_open_ = true;
  bool ended_ = false;
  int exit_code_ = -1;
  double cpu_seconds_ = 0;
  std::string errors_;
};

}  // namespace test_support
