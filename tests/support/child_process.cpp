#include "tests/support/child_process.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <stdexcept>

#include "tests/support/patience.h"
#include "tests/support/wait_for.h"

namespace test_support {
namespace {

void make_pipe(int ends[2]) {
  // Close-on-exec keeps these ends out of other children; one that inherited a write end would
  // hold off the end of the stream for the reader.
  if (pipe2(ends, O_CLOEXEC) != 0) throw std::runtime_error("pipe2 failed");
}

[[noreturn]] void exec_child(const ProcessOptions& options, int input, int out, int err) {
  // A session of its own, without the controlling terminal that the test
  // may have or not (ctest in a terminal, or CI): no menu line shown there,
  // the same outcome either way. It leads its own process group too.
  setsid();
  dup2(input, 0);
  dup2(out, 1);
  dup2(err, 2);
  if (!options.directory.empty() && chdir(options.directory.c_str()) != 0) _exit(126);
  for (const auto& [name, value] : options.environment) setenv(name.c_str(), value.c_str(), 1);
  if (options.file_size_limit >= 0) {
    // A write past the limit then falls short instead of killing the child.
    ::signal(SIGXFSZ, SIG_IGN);
    const rlimit limit{static_cast<rlim_t>(options.file_size_limit), static_cast<rlim_t>(options.file_size_limit)};
    setrlimit(RLIMIT_FSIZE, &limit);
  }
  std::vector<char*> argv;
  for (const std::string& arg : options.argv) argv.push_back(const_cast<char*>(arg.c_str()));
  argv.push_back(nullptr);
  execv(argv[0], argv.data());
  _exit(127);
}

}  // namespace

Process::Process(const ProcessOptions& options) {
  int input[2], out[2], err[2];
  make_pipe(input);
  make_pipe(out);
  make_pipe(err);
  pid_ = fork();
  if (pid_ < 0) throw std::runtime_error("fork failed");
  if (pid_ == 0) exec_child(options, input[0], out[1], err[1]);
  close(input[0]);
  close(out[1]);
  close(err[1]);
  input_ = input[1];
  out_ = out[0];
  err_ = err[0];
  ::signal(SIGPIPE, SIG_IGN);
  reader_ = std::thread([this] { read_streams(); });
}

Process::~Process() {
  if (!ended_) {
    signal(SIGKILL);
    wait(seconds(30));
  }
  close_input();
  if (reader_.joinable()) {
    // A grandchild may still hold the pipes; the reader then ends with them.
    reader_.join();
  }
  close(out_);
  close(err_);
}

void Process::read_streams() {
  pollfd fds[2] = {{out_, POLLIN, 0}, {err_, POLLIN, 0}};
  int open_streams = 2;
  char chunk[4096];
  while (open_streams > 0) {
    if (poll(fds, 2, -1) < 0) {
      if (errno == EINTR) continue;
      break;
    }
    for (pollfd& fd : fds) {
      if (fd.fd < 0 || fd.revents == 0) continue;
      const ssize_t n = read(fd.fd, chunk, sizeof chunk);
      if (n <= 0) {
        // poll skips a negative descriptor, so the closed stream no longer wakes the loop.
        fd.fd = -1;
        --open_streams;
        continue;
      }
      std::lock_guard lock(mutex_);
      (fd.fd == out_ ? out_text_ : err_text_).append(chunk, static_cast<std::size_t>(n));
      changed_.notify_all();
    }
  }
  std::lock_guard lock(mutex_);
  // Set after a poll failure as well, so that waiters do not sit out their timeouts.
  streams_closed_ = true;
  changed_.notify_all();
}

void Process::write_input(std::string_view bytes) {
  while (!bytes.empty() && input_ >= 0) {
    const ssize_t n = ::write(input_, bytes.data(), bytes.size());
    if (n <= 0) {
      if (n < 0 && errno == EINTR) continue;
      // With SIGPIPE ignored, writing to a child that has gone fails here and the rest of the
      // bytes is dropped.
      return;
    }
    bytes.remove_prefix(static_cast<std::size_t>(n));
  }
}

void Process::close_input() {
  if (input_ >= 0) close(input_);
  input_ = -1;
}

bool Process::wait_for_output(std::string_view text, seconds timeout, std::size_t from) {
  std::unique_lock lock(mutex_);
  return changed_.wait_for(lock, timeout, [&] {
    // A closed stream ends the wait early, as no more text can come; the second search then tells
    // a match from a mere end.
    return out_text_.find(text, from) != std::string::npos || streams_closed_;
  }) && out_text_.find(text, from) != std::string::npos;
}

std::string Process::output() {
  std::lock_guard lock(mutex_);
  return out_text_;
}

std::string Process::errors() {
  std::lock_guard lock(mutex_);
  return err_text_;
}

bool Process::wait(seconds timeout) {
  // A child can be reaped only once, so later calls rely on the stored result.
  if (ended_) return true;
  const bool gone = wait_for(
      [this] {
        int status = 0;
        rusage usage{};
        if (wait4(pid_, &status, WNOHANG, &usage) != pid_) return false;
        // A child killed by SIGKILL, signal 9, gives 137.
        exit_code_ = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
        peak_rss_kib_ = usage.ru_maxrss;
        return true;
      },
      std::chrono::duration_cast<std::chrono::milliseconds>(timeout));
  if (!gone) return false;
  ended_ = true;
  // Once the child is gone its output is complete: wait for the reader.
  std::unique_lock lock(mutex_);
  // Bounded, because a grandchild may keep the pipes open; the child counts as ended even if this
  // runs out.
  changed_.wait_for(lock, seconds(30), [this] { return streams_closed_; });
  return true;
}

void Process::signal(int number) {
  // The group, or the child alone while it has not made its session yet.
  if (!ended_ && kill(-pid_, number) != 0) kill(pid_, number);
}

void Process::stop() {
  signal(SIGTERM);
  if (!wait(PATIENCE)) {  // a loaded machine may take long to end it
    signal(SIGKILL);
    wait(seconds(30));
  }
}

std::string english_qx(const std::string& bin, const std::string& folder) {
  const std::string copy = folder + "/QX.COM";
  std::filesystem::copy_file(bin + "/QX.COM", copy, std::filesystem::copy_options::overwrite_existing);
  Process switching({{copy, "/e"}, folder, {}});
  switching.close_input();  // /e alone opens the menu, which the end of input leaves
  if (!switching.wait(PATIENCE) || switching.output().find("English installed") == std::string::npos) {
    throw std::runtime_error("QX.COM /e failed: " + switching.output() + switching.errors());
  }
  return copy;
}

}  // namespace test_support
