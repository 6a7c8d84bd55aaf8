#include "tests/transfer/front/front_support.h"

#include <fcntl.h>
#include <ftw.h>
#include <poll.h>
#include <pty.h>
#include <signal.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <stdexcept>
#include <thread>

namespace front_test {
namespace {

using Clock = std::chrono::steady_clock;
constexpr auto WAIT_LIMIT = std::chrono::seconds(60);

int remaining_ms(Clock::time_point deadline) {
  auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now()).count();
  return left > 0 ? static_cast<int>(left) : 0;
}

int decode_status(int status) {
  if (WIFEXITED(status)) return WEXITSTATUS(status);
  if (WIFSIGNALED(status)) return 128 + WTERMSIG(status);
  return -1;
}

// Waits for the child within the limit; kills it when it overstays.
int reap(pid_t pid) {
  auto deadline = Clock::now() + WAIT_LIMIT;
  int status = 0;
  for (;;) {
    pid_t done = ::waitpid(pid, &status, WNOHANG);
    if (done == pid) return decode_status(status);
    if (done < 0) return -1;
    if (Clock::now() > deadline) {
      ::kill(pid, SIGKILL);
      ::waitpid(pid, &status, 0);
      return -1;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
}

std::vector<char*> argv_of(const std::string& program, const std::vector<std::string>& args) {
  std::vector<char*> argv{const_cast<char*>(program.c_str())};
  for (const std::string& a : args) argv.push_back(const_cast<char*>(a.c_str()));
  argv.push_back(nullptr);
  return argv;
}

bool has_ended(pid_t pid) {
  siginfo_t info{};
  return ::waitid(P_PID, static_cast<id_t>(pid), &info, WEXITED | WNOHANG | WNOWAIT) != 0 || info.si_pid != 0;
}

}  // namespace

std::string built_program() { return QX_BIN_DIR "/QX.COM"; }

std::string program_copy(const std::string& dir, const std::string& language_switch) {
  std::string copy = dir + "/QX.COM";
  write_file(copy, read_file(built_program()), 0755);
  if (!language_switch.empty()) run(copy, {language_switch}, dir);
  return copy;
}

Finished run(const std::string& program, const std::vector<std::string>& args, const std::string& dir,
             std::string_view input, const std::vector<std::string>& environment) {
  int in[2], out[2];
  if (::pipe(in) != 0 || ::pipe(out) != 0) throw std::runtime_error("pipe failed");
  std::vector<char*> argv = argv_of(program, args);
  pid_t pid = ::fork();
  if (pid == 0) {
    ::setsid();  // no controlling terminal: the menu line is not shown
    ::dup2(in[0], 0);
    ::dup2(out[1], 1);
    int null = ::open("/dev/null", O_WRONLY);
    ::dup2(null, 2);
    ::close(in[1]);
    ::close(out[0]);
    if (::chdir(dir.c_str()) != 0) ::_exit(121);
    for (const std::string& setting : environment) ::putenv(const_cast<char*>(setting.c_str()));
    ::execv(program.c_str(), argv.data());
    ::_exit(120);
  }
  ::close(in[0]);
  ::close(out[1]);
  // The inputs of these tests are far smaller than a pipe's buffer.
  if (::write(in[1], input.data(), input.size()) != static_cast<ssize_t>(input.size()))
    throw std::runtime_error("cannot write the input");
  ::close(in[1]);
  Finished finished;
  auto deadline = Clock::now() + WAIT_LIMIT;
  for (;;) {
    struct pollfd p {out[0], POLLIN, 0};
    if (::poll(&p, 1, remaining_ms(deadline)) <= 0) break;
    char chunk[4096];
    ssize_t n = ::read(out[0], chunk, sizeof chunk);
    if (n <= 0) break;
    finished.out.append(chunk, static_cast<std::size_t>(n));
  }
  ::close(out[0]);
  finished.code = reap(pid);
  return finished;
}

Background::Background(const std::string& program, const std::vector<std::string>& args, const std::string& dir) {
  std::vector<char*> argv = argv_of(program, args);
  pid_ = ::fork();
  if (pid_ == 0) {
    int null = ::open("/dev/null", O_RDWR);
    ::dup2(null, 0);
    ::dup2(null, 1);
    ::dup2(null, 2);
    if (::chdir(dir.c_str()) != 0) ::_exit(121);
    ::execv(program.c_str(), argv.data());
    ::_exit(120);
  }
}

Background::~Background() {
  if (code_ == -1 && pid_ > 0) {
    ::kill(pid_, SIGKILL);
    reap(pid_);
  }
}

int Background::wait_exit() {
  if (code_ == -1) code_ = reap(pid_);
  return code_;
}

PtySession::PtySession(const std::string& program, const std::vector<std::string>& args, const std::string& dir,
                       const std::string& stdout_file, const std::vector<std::string>& environment) {
  struct winsize size {};
  size.ws_row = 25;
  size.ws_col = 80;
  std::vector<char*> argv = argv_of(program, args);
  pid_ = ::forkpty(&master_, nullptr, nullptr, &size);
  if (pid_ < 0) throw std::runtime_error("forkpty failed");
  if (pid_ == 0) {
    if (::chdir(dir.c_str()) != 0) ::_exit(121);
    if (!stdout_file.empty()) {
      int fd = ::open(stdout_file.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
      ::dup2(fd, 1);
    }
    for (const std::string& setting : environment) ::putenv(const_cast<char*>(setting.c_str()));
    ::setenv("TERM", "xterm", 1);
    ::execv(program.c_str(), argv.data());
    ::_exit(120);
  }
}

PtySession::~PtySession() {
  if (code_ == -1 && pid_ > 0) {
    ::kill(pid_, SIGKILL);
    reap(pid_);
  }
  ::close(master_);
}

void PtySession::type(std::string_view keys) {
  if (::write(master_, keys.data(), keys.size()) != static_cast<ssize_t>(keys.size()))
    throw std::runtime_error("cannot type");
}

bool PtySession::read_some(int timeout_ms) {
  struct pollfd p {master_, POLLIN, 0};
  if (::poll(&p, 1, timeout_ms) <= 0) return false;
  char chunk[4096];
  ssize_t n = ::read(master_, chunk, sizeof chunk);
  if (n <= 0) return false;  // EIO once the program has gone
  screen_.append(chunk, static_cast<std::size_t>(n));
  return true;
}

bool PtySession::wait_for(std::string_view text, std::size_t count) {
  auto deadline = Clock::now() + WAIT_LIMIT;
  while (count_of(screen_, text) < count) {
    if (Clock::now() > deadline) return false;
    if (!read_some(remaining_ms(deadline)) && has_ended(pid_)) {
      // The program has gone; what it wrote is all there is.
      while (read_some(0)) {
      }
      return count_of(screen_, text) >= count;
    }
  }
  return true;
}

bool PtySession::wait_for_file(const std::string& path, std::string_view text) {
  auto deadline = Clock::now() + WAIT_LIMIT;
  while (read_file(path).find(text) == std::string::npos) {
    if (Clock::now() > deadline) return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  return true;
}

int PtySession::wait_exit() {
  if (code_ == -1) {
    code_ = reap(pid_);
    while (read_some(0)) {
    }
  }
  return code_;
}

void PtySession::signal(int number) { ::kill(pid_, number); }

struct termios PtySession::settings() const {
  struct termios t {};
  ::tcgetattr(master_, &t);
  return t;
}

std::size_t count_of(std::string_view text, std::string_view part) {
  std::size_t count = 0;
  for (std::size_t at = text.find(part); at != std::string_view::npos; at = text.find(part, at + part.size()))
    ++count;
  return count;
}

}  // namespace front_test
