#include "tests/support/pty_process.h"

#include <fcntl.h>
#include <poll.h>
#include <pty.h>
#include <signal.h>
#include <sys/ioctl.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>
#include <utmp.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <stdexcept>

namespace test_support {
namespace {

// The child opens the terminal afresh, so that the test's own end of it
// stays blocking for the child and non-blocking for the test.
[[noreturn]] void start_child(const PtyOptions& options, const char* terminal, int report) {
  const int own = ::open(terminal, O_RDWR);
  if (own < 0 || ::login_tty(own) != 0) ::_exit(126);
  if (!options.directory.empty() && ::chdir(options.directory.c_str()) != 0) ::_exit(126);
  ::setenv("TERM", "xterm", 1);
  // The terminal's size is the pseudo-terminal's, whatever the test's own
  // shell exported.
  ::unsetenv("COLUMNS");
  ::unsetenv("LINES");
  for (const auto& [name, value] : options.environment) ::setenv(name.c_str(), value.c_str(), 1);
  if (!options.stdout_file.empty()) {
    const int file = ::open(options.stdout_file.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    if (file < 0 || ::dup2(file, STDOUT_FILENO) < 0) ::_exit(126);
    ::close(file);
  }
  if (options.body) std::exit(options.body(report));  // through exit, so that the body's exit handlers run
  std::vector<char*> argv;
  for (const std::string& arg : options.argv) argv.push_back(const_cast<char*>(arg.c_str()));
  argv.push_back(nullptr);
  ::execv(argv[0], argv.data());
  ::_exit(127);
}

// Appends what fd holds now to into, which the caller has locked; false at
// its end or on an error.
bool read_into(int fd, std::string& into) {
  char chunk[4096];
  const ssize_t got = ::read(fd, chunk, sizeof chunk);
  if (got <= 0) return got < 0 && errno == EINTR;
  into.append(chunk, static_cast<std::size_t>(got));
  return true;
}

}  // namespace

PtyProcess::PtyProcess(const PtyOptions& options) {
  winsize size{};
  size.ws_col = options.columns;
  size.ws_row = options.rows;
  termios given = options.settings.value_or(termios{});
  char terminal[256] = {};
  if (::openpty(&master_, &slave_, terminal, options.settings ? &given : nullptr, &size) != 0) {
    throw std::runtime_error("openpty failed");
  }
  ::fcntl(master_, F_SETFD, FD_CLOEXEC);
  ::fcntl(slave_, F_SETFD, FD_CLOEXEC);
  // Read before the fork, when the child cannot have changed them yet.
  initial_ = settings();
  int report[2] = {-1, -1};
  // Without a body both ends stay -1, and poll passes over a negative descriptor.
  if (options.body && ::pipe2(report, O_CLOEXEC) != 0) throw std::runtime_error("pipe2 failed");
  if (::pipe2(wake_, O_CLOEXEC) != 0) throw std::runtime_error("pipe2 failed");
  std::fflush(nullptr);  // nothing buffered is written twice
  pid_ = ::fork();
  if (pid_ < 0) throw std::runtime_error("fork failed");
  if (pid_ == 0) start_child(options, terminal, report[1]);
  ::fcntl(slave_, F_SETFL, O_NONBLOCK);  // the end mark never blocks the reader
  // A writing end kept open here would hold off the end of the report pipe, and complete_ would
  // never be set.
  if (report[1] >= 0) ::close(report[1]);
  report_ = report[0];
  // A pidfd becomes readable when the child ends but does not reap it, so the poll loop can watch
  // for the end and wait_exit still gets the status.
  pidfd_ = static_cast<int>(::syscall(SYS_pidfd_open, pid_, 0));
  if (pidfd_ < 0) throw std::runtime_error("pidfd_open failed");
  reader_ = std::thread([this] { read_streams(); });
}

PtyProcess::~PtyProcess() {
  // Until waitpid has reaped the child its number cannot pass to another process, so the kills
  // below reach the right one.
  if (code_ == -1) {
    ::kill(-pid_, SIGKILL);
    ::kill(pid_, SIGKILL);
    ::waitpid(pid_, nullptr, 0);
  }
  const char stop = 'q';
  if (::write(wake_[1], &stop, 1) != 1) std::abort();
  // The reader uses the descriptors until it returns, so they are closed only after the join.
  reader_.join();
  for (const int fd : {master_, slave_, report_, pidfd_, wake_[0], wake_[1]}) {
    if (fd >= 0) ::close(fd);
  }
}

// Once the child has ended, what it wrote may still be on its way through
// the terminal: the reader writes a mark on the terminal itself and reads on
// until the mark comes, behind everything the child wrote.
void PtyProcess::read_streams() {
  enum { MASTER, REPORT, CHILD, WAKE };
  pollfd fds[4] = {{master_, POLLIN, 0}, {report_, POLLIN, 0}, {pidfd_, POLLIN, 0}, {wake_[0], POLLIN, 0}};
  const std::string mark = "[end of " + std::to_string(pid_) + "]";
  std::size_t mark_written = 0;
  bool mark_due = false;
  for (;;) {
    if (::poll(fds, 4, -1) < 0) {
      if (errno == EINTR) continue;
      return;
    }
    if (fds[WAKE].revents != 0) return;
    if (fds[CHILD].revents != 0) {
      fds[CHILD].fd = -1;
      mark_due = true;
    }
    while (mark_due && mark_written < mark.size()) {
      const ssize_t put = ::write(slave_, mark.data() + mark_written, mark.size() - mark_written);
      if (put <= 0) break;  // the terminal is full: again after the next reading
      mark_written += static_cast<std::size_t>(put);
    }
    {
      // What was read and the end mark taken out of it under one lock: no
      // waiter finds the whole mark in the output, and the output before a
      // test's own later mark (written_by_now) holds no part of it.
      std::lock_guard lock(mutex_);
      if (fds[MASTER].revents != 0 && !read_into(master_, output_)) fds[MASTER].fd = -1;
      if (fds[REPORT].revents != 0 && !read_into(report_, report_text_)) fds[REPORT].fd = -1;
      const std::size_t at = mark_written == mark.size() ? output_.find(mark) : std::string::npos;
      if (at != std::string::npos) {
        output_.erase(at, mark.size());
        mark_due = false;
        mark_written = 0;
      }
      if (!mark_due && fds[CHILD].fd < 0 && fds[REPORT].fd < 0) complete_ = true;
    }
    changed_.notify_all();
  }
}

void PtyProcess::type(std::string_view keys) {
  while (!keys.empty()) {
    const ssize_t put = ::write(master_, keys.data(), keys.size());
    // A signal that interrupts the write loses no keys, as the same rest is tried again.
    if (put < 0 && errno == EINTR) continue;
    if (put <= 0) throw std::runtime_error("cannot type on the terminal");
    keys.remove_prefix(static_cast<std::size_t>(put));
  }
}

void PtyProcess::resize(unsigned short columns, unsigned short rows) {
  winsize size{};
  size.ws_col = columns;
  size.ws_row = rows;
  if (::ioctl(master_, TIOCSWINSZ, &size) != 0) throw std::runtime_error("cannot resize the terminal");
}

void PtyProcess::signal(int number) {
  // After wait_exit has reaped the child, the number could belong to another process.
  if (code_ == -1) ::kill(pid_, number);
}

std::string PtyProcess::output() {
  std::lock_guard lock(mutex_);
  return output_;
}

std::string PtyProcess::report() {
  std::lock_guard lock(mutex_);
  return report_text_;
}

bool PtyProcess::wait_until(const std::function<bool(const std::string&, const std::string&)>& condition,
                            std::chrono::milliseconds timeout) {
  std::unique_lock lock(mutex_);
  // A complete output cannot grow any more, so waiting on would be useless. The condition is then
  // judged on the final text, which decides the result.
  changed_.wait_for(lock, timeout, [&] { return complete_ || condition(output_, report_text_); });
  return condition(output_, report_text_);
}

std::string PtyProcess::written_by_now() {
  const std::string mark = "[mark " + std::to_string(++marks_) + " of " + std::to_string(pid_) + "]";
  std::string_view rest = mark;
  std::unique_lock lock(mutex_);
  const auto deadline = std::chrono::steady_clock::now() + PATIENCE;
  while (!rest.empty()) {
    const ssize_t put = ::write(slave_, rest.data(), rest.size());
    if (put > 0) {
      rest.remove_prefix(static_cast<std::size_t>(put));
      continue;
    }
    // The terminal is full: room comes as the reader takes what it holds.
    if (changed_.wait_until(lock, deadline) == std::cv_status::timeout) {
      throw std::runtime_error("the terminal stays full");
    }
  }
  changed_.wait_for(lock, PATIENCE, [&] { return output_.find(mark) != std::string::npos; });
  const std::size_t at = output_.find(mark);
  if (at == std::string::npos) throw std::runtime_error("the terminal never showed its mark");
  // Only what came before the mark: after it may already be the start of
  // the reader's own end mark.
  output_.erase(at, mark.size());
  return output_.substr(0, at);
}

bool PtyProcess::wait_for(std::string_view text, std::size_t count, std::size_t from) {
  return wait_until([&](const std::string& output, const std::string&) {
    // The size is checked first because substr throws when from lies beyond the end.
    return from <= output.size() && count_of(std::string_view(output).substr(from), text) >= count;
  });
}

int PtyProcess::wait_exit(std::chrono::milliseconds timeout) {
  // A child can be reaped only once, so later calls return the kept code.
  if (code_ != -1) return code_;
  {
    std::unique_lock lock(mutex_);
    // Waits for complete_ and not just for the child's end, so that output() holds everything
    // afterwards.
    if (!changed_.wait_for(lock, timeout, [this] { return complete_; })) return -1;
  }
  int status = 0;
  if (::waitpid(pid_, &status, 0) != pid_) return -1;
  // A child ended by SIGKILL, signal 9, gives 137.
  code_ = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
  return code_;
}

termios PtyProcess::settings() const {
  termios now{};
  if (::tcgetattr(slave_, &now) != 0) throw std::runtime_error("cannot read the terminal's settings");
  return now;
}

termios new_terminal_settings() {
  int master = -1;
  int slave = -1;
  termios settings{};
  if (::openpty(&master, &slave, nullptr, nullptr, nullptr) != 0) throw std::runtime_error("openpty failed");
  const bool read = ::tcgetattr(slave, &settings) == 0;
  ::close(master);
  ::close(slave);
  // Thrown only now, so that both descriptors are closed on this path too.
  if (!read) throw std::runtime_error("cannot read a terminal's settings");
  return settings;
}

std::size_t count_of(std::string_view text, std::string_view part) {
  std::size_t count = 0;
  // The search goes on behind each hit, so "aa" counts once in "aaa". part must not be empty, as
  // its length is what moves the search on.
  for (std::size_t at = text.find(part); at != std::string_view::npos; at = text.find(part, at + part.size())) {
    ++count;
  }
  return count;
}

}  // namespace test_support
