/*
 * Forks a child that runs the given function with standard error on a pipe, and watches it from
 * the parent through a pidfd. wait polls both descriptors together, drains the pipe, then reaps
 * the child and stores its exit code and processor time; the destructor kills a child not yet
 * reaped and uses the same wait to collect it.
 */
#include "tests/support/forked_part.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <stdexcept>

namespace test_support {
namespace {

// The exit code when the function threw; a function that itself returns 125 cannot be told apart
// from that.
constexpr int PART_THREW = 125;

}  // namespace

ForkedPart::ForkedPart(const std::function<int()>& part) {
  int errors[2];
  if (pipe2(errors, O_CLOEXEC) != 0) throw std::runtime_error("pipe2 failed");
  pid_ = fork();
  if (pid_ < 0) throw std::runtime_error("fork failed");
  if (pid_ == 0) {
    dup2(errors[1], STDERR_FILENO);
    int result = PART_THREW;
    try {
      result = part();
    } catch (...) {
    }
    // No exit handlers: they belong to the test process.
    _exit(result);
  }
  // The parent's copy of the write end must go, or the pipe would never report its end.
  close(errors[1]);
  errors_pipe_ = errors[0];
  fcntl(errors_pipe_, F_SETFL, O_NONBLOCK);
  process_ = static_cast<int>(syscall(SYS_pidfd_open, pid_, 0));
  if (process_ < 0) throw std::runtime_error("pidfd_open failed");
}

ForkedPart::~ForkedPart() {
  if (!ended_) {
    kill(pid_, SIGKILL);
    wait(std::chrono::seconds(30));
  }
  close(process_);
  close(errors_pipe_);
}

void ForkedPart::read_errors() {
  char chunk[4096];
  ssize_t got;
  while (errors_open_ && (got = read(errors_pipe_, chunk, sizeof chunk)) != 0) {
    if (got < 0) return;  // nothing more for now
    errors_.append(chunk, static_cast<std::size_t>(got));
  }
  // A read of zero means that no write end is left open; wait then passes -1 for the pipe, which
  // poll ignores, instead of being woken by the hang-up over and over.
  errors_open_ = false;
}

bool ForkedPart::wait(std::chrono::seconds timeout) {
  if (ended_) return true;
  const auto deadline = std::chrono::steady_clock::now() + timeout;
  for (;;) {
    // Standard error is read as it comes, so that a child that writes much
    // there does not stop on a full pipe.
    read_errors();
    using std::chrono::milliseconds;
    const auto left = std::chrono::duration_cast<milliseconds>(deadline - std::chrono::steady_clock::now());
    if (left.count() < 0) return false;
    pollfd fds[2] = {{process_, POLLIN, 0}, {errors_open_ ? errors_pipe_ : -1, POLLIN, 0}};
    const int ready = poll(fds, 2, static_cast<int>(left.count()));
    if (ready < 0 && errno != EINTR) return false;
    if (ready > 0 && (fds[0].revents & POLLIN) != 0) break;
  }
  int status = 0;
  rusage usage{};
  if (wait4(pid_, &status, 0, &usage) != pid_) return false;
  // What the child wrote between the last read and its end is still in the pipe.
  read_errors();
  ended_ = true;
  exit_code_ = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
  cpu_seconds_ = static_cast<double>(usage.ru_utime.tv_sec + usage.ru_stime.tv_sec) +
                 static_cast<double>(usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e6;
  return true;
}

}  // namespace test_support
