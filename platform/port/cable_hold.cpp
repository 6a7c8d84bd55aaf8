#include "platform/port/cable_hold.h"

#include <fcntl.h>
#include <signal.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstring>

namespace port {
namespace {

constexpr int EXIT_UNUSABLE = 2;
constexpr int GUARDS = 4;  // one mapping per end; a test may hold a few

// Plain data only: the handler reads it, and it must outlive every static
// object that still maps a cable at exit.
struct Guard {
  const char* start = nullptr;
  std::size_t size = 0;
  char line[PATH_MAX + 256] = {};  // with its line end; cut to fit
  std::size_t length = 0;
  void (*restore)() = nullptr;
};
Guard guards[GUARDS];
bool handler_installed = false;

void write_all(const char* text, std::size_t length) {
  while (length > 0) {
    const ssize_t put = write(STDERR_FILENO, text, length);
    if (put <= 0) return;
    text += put;
    length -= static_cast<std::size_t>(put);
  }
}

void on_bus_error(int, siginfo_t* info, void*) {
  const char* address = static_cast<const char*>(info->si_addr);
  for (const Guard& guard : guards) {
    if (guard.start == nullptr || address < guard.start || address >= guard.start + guard.size) continue;
    if (guard.restore != nullptr) guard.restore();
    write_all(guard.line, guard.length);
    _exit(EXIT_UNUSABLE);
  }
  // Not a cable: the fault takes its ordinary course when the access repeats.
  signal(SIGBUS, SIG_DFL);
}

}  // namespace

int lock_cable_end(int fd, std::uint32_t offset, long& holder) {
  struct flock lock {};
  lock.l_type = F_WRLCK;
  lock.l_whence = SEEK_SET;
  lock.l_start = offset;
  lock.l_len = 1;
  holder = 0;
  if (fcntl(fd, F_SETLK, &lock) == 0) return 0;
  const int error = errno;
  struct flock held = lock;
  if (fcntl(fd, F_GETLK, &held) == 0 && held.l_type != F_UNLCK && held.l_pid > 0) holder = held.l_pid;
  return error;
}

void guard_cable_mapping(const void* bytes, std::size_t size, const std::string& line, void (*restore)()) {
  if (!handler_installed) {
    struct sigaction action {};
    action.sa_sigaction = on_bus_error;
    sigemptyset(&action.sa_mask);
    action.sa_flags = SA_SIGINFO;
    sigaction(SIGBUS, &action, nullptr);
    handler_installed = true;
  }
  // The whole page: an access anywhere in it faults once the file is gone.
  const auto page = static_cast<std::size_t>(sysconf(_SC_PAGESIZE));
  for (Guard& guard : guards) {
    if (guard.start != nullptr) continue;
    guard.length = std::min(line.size(), sizeof guard.line - 1);
    std::memcpy(guard.line, line.data(), guard.length);
    guard.line[guard.length++] = '\n';
    guard.size = size > page ? size : page;
    guard.restore = restore;
    guard.start = static_cast<const char*>(bytes);
    return;
  }
}

void unguard_cable_mapping(const void* bytes) {
  for (Guard& guard : guards) {
    if (guard.start == bytes) guard = Guard{};
  }
}

}  // namespace port
