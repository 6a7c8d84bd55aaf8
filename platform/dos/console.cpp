// Standard output as DOS handle 1. Each text goes out at once with write(),
// so that it stays in order with the menu line on the terminal and with the
// reads of keys.
#include "platform/dos/console.h"

#include <sys/ioctl.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>

#include "platform/dos/cp437.h"

namespace dos {
namespace {

std::string* capture_sink = nullptr;
int capture_columns = 0;

void write_all(int fd, std::string_view bytes) {
  while (!bytes.empty()) {
    ssize_t n = ::write(fd, bytes.data(), bytes.size());
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return;  // nowhere to write to: the text is lost, as on DOS
    bytes.remove_prefix(static_cast<std::size_t>(n));
  }
}

}  // namespace

void console_start() { std::signal(SIGPIPE, SIG_IGN); }

void console_write(std::string_view cp437) {
  if (capture_sink != nullptr) {
    capture_sink->append(cp437);
    return;
  }
  write_all(STDOUT_FILENO, cp437_to_utf8(cp437));
}

bool console_is_terminal() { return console_columns() > 0; }

int console_columns() {
  if (capture_sink != nullptr) return capture_columns;
  if (isatty(STDOUT_FILENO) == 0) return 0;
  struct winsize size {};
  if (ioctl(STDOUT_FILENO, TIOCGWINSZ, &size) != 0 || size.ws_col == 0) return 80;
  return size.ws_col;
}

void console_capture(std::string* sink, int columns) {
  capture_sink = sink;
  capture_columns = columns;
}

}  // namespace dos
