#pragma once
#include <sys/types.h>

#include <array>
#include <chrono>
#include <string>
#include <vector>

// Starting a program with its standard descriptors as a test chooses them,
// and SIGPIPE at its default action whatever the test process does with it.
namespace test_support {

constexpr int CLOSED = -1;

struct ChildSetup {
  std::vector<std::string> argv;
  std::string directory;
  std::vector<std::string> environment;  // NAME=VALUE, added
  // What descriptors 0, 1 and 2 are in the child: a descriptor of the test
  // process, or CLOSED.
  std::array<int, 3> descriptors{CLOSED, CLOSED, CLOSED};
  // Started on a pseudo-terminal of its own (descriptors then give only
  // which of 0, 1, 2 to close).
  bool on_terminal = false;
};

class Child {
 public:
  explicit Child(const ChildSetup& setup);
  ~Child();  // a child still running is killed
  Child(const Child&) = delete;
  Child& operator=(const Child&) = delete;

  pid_t pid() const { return pid_; }
  // The exit code, 128 + the signal that ended it, or -1 when it did not end
  // within the timeout.
  int wait_exit(std::chrono::seconds timeout);

 private:
  pid_t pid_ = -1;
  int terminal_ = -1;
  int status_ = -1;
};

// What descriptor fd of a running process refers to ("/dev/null", a path),
// or "" when it is not open.
std::string descriptor_target(pid_t pid, int fd);

}  // namespace test_support
