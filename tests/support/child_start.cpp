/*
 * Starts a program as a child, either on a pseudo-terminal of 25 rows and 80 columns or on
 * descriptors the caller chose, and waits for its end within a time limit. The arguments are
 * gathered before the fork, so the child only sets up its surroundings and calls execv.
 */
#include "tests/support/child_start.h"

#include <fcntl.h>
#include <poll.h>
#include <pty.h>
#include <signal.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <stdexcept>

namespace test_support {
namespace {

// Runs in the forked child and leaves by _exit on failure, so that the test's exit handlers and
// buffered output are not run a second time there.
[[noreturn]] void exec_child(const ChildSetup& setup, const std::vector<char*>& argv) {
  ::signal(SIGPIPE, SIG_DFL);
  // Blocked signals, like ignored ones, are passed on through execv; without these resets the
  // program would inherit the test's settings.
  sigset_t none;
  sigemptyset(&none);
  sigprocmask(SIG_SETMASK, &none, nullptr);
  if (!setup.directory.empty() && chdir(setup.directory.c_str()) != 0) _exit(126);
  // putenv keeps the pointer instead of copying, which is fine here as setup lives until execv
  // replaces the process.
  for (const std::string& setting : setup.environment) putenv(const_cast<char*>(setting.c_str()));
  for (int fd = 0; fd < 3; ++fd) {
    const int source = setup.descriptors[static_cast<std::size_t>(fd)];
    if (source == CLOSED) {
      // forkpty has already put the terminal on 0 to 2. Otherwise dup2 makes a copy without the
      // close-on-exec flag, so a pipe opened with O_CLOEXEC still reaches the program.
      close(fd);
    } else if (!setup.on_terminal && dup2(source, fd) != fd) {
      _exit(126);
    }
  }
  execv(argv[0], argv.data());
  _exit(127);
}

}  // namespace

Child::Child(const ChildSetup& setup) {
  std::vector<char*> argv;
  for (const std::string& argument : setup.argv) argv.push_back(const_cast<char*>(argument.c_str()));
  argv.push_back(nullptr);
  if (setup.on_terminal) {
    winsize size{};
    size.ws_row = 25;
    size.ws_col = 80;
    pid_ = forkpty(&terminal_, nullptr, nullptr, &size);
  } else {
    pid_ = fork();
    if (pid_ == 0) setsid();  // no controlling terminal, whether the test has one or not
  }
  if (pid_ < 0) throw std::runtime_error("fork failed");
  if (pid_ == 0) exec_child(setup, argv);
}

Child::~Child() {
  // A status below 0 means the child has not been reaped; once it has, its pid may belong to
  // another process and must not be killed.
  if (status_ < 0) {
    kill(pid_, SIGKILL);
    waitpid(pid_, nullptr, 0);
  }
  if (terminal_ >= 0) close(terminal_);
}

int Child::wait_exit(std::chrono::seconds timeout) {
  if (status_ >= 0) return status_;
  // The descriptor becomes readable when the child ends, which lets poll limit the wait; waitpid
  // alone has no timeout.
  const int handle = static_cast<int>(syscall(SYS_pidfd_open, pid_, 0));
  if (handle < 0) throw std::runtime_error("pidfd_open failed");
  pollfd ended{handle, POLLIN, 0};
  const int ready = poll(&ended, 1, static_cast<int>(std::chrono::milliseconds(timeout).count()));
  close(handle);
  int status = 0;
  // On a timeout status_ stays unset, so the caller may wait again and the destructor still kills
  // the child.
  if (ready <= 0 || waitpid(pid_, &status, 0) != pid_) return -1;
  // A child ended by SIGKILL, signal 9, gives 137.
  status_ = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
  return status_;
}

std::string descriptor_target(pid_t pid, int fd) {
  const std::string link = "/proc/" + std::to_string(pid) + "/fd/" + std::to_string(fd);
  char target[4096];
  const ssize_t length = readlink(link.c_str(), target, sizeof target);
  // readlink adds no terminating zero, so the length bounds the string; a link that cannot be read
  // gives an empty one.
  return length < 0 ? std::string() : std::string(target, static_cast<std::size_t>(length));
}

}  // namespace test_support
