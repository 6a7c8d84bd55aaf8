// The menu line and the cursor moves on the controlling terminal. PC text
// attributes become SGR sequences: a light grey background (0x70) shows in
// reverse video, everything else as normal text.
#include "platform/dos/video.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <string>
#include <string_view>

#include "platform/dos/cp437.h"
#include "platform/dos/terminal_modes.h"

namespace dos {
namespace {

constexpr char SAVE_AND_HIDE[] = "\x1b" "7" "\x1b[?25l";
constexpr char RESTORE_AND_SHOW[] = "\x1b" "8" "\x1b[?25h";
constexpr char REVERSE[] = "\x1b[0;7m";
constexpr char NORMAL[] = "\x1b[0m";

int tty_fd = -2;  // -2: not opened yet; -1: no terminal
volatile std::sig_atomic_t cursor_hidden = 0;
int shown_attribute = -1;  // the attribute the terminal draws in, -1 unknown

void write_tty(std::string_view bytes) {
  while (!bytes.empty()) {
    ssize_t n = ::write(tty_fd, bytes.data(), bytes.size());
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return;
    bytes.remove_prefix(static_cast<std::size_t>(n));
  }
}

// Shows the cursor again if the program ends while it is hidden.
void show_cursor_on_restore() {
  if (cursor_hidden && tty_fd >= 0) {
    ssize_t ignored = ::write(tty_fd, RESTORE_AND_SHOW, sizeof RESTORE_AND_SHOW - 1);
    (void)ignored;
    cursor_hidden = 0;
  }
}

bool have_terminal() {
  if (tty_fd == -2) {
    tty_fd = ::open("/dev/tty", O_WRONLY | O_NOCTTY | O_CLOEXEC);
    if (tty_fd >= 0) set_terminal_restore_hook(show_cursor_on_restore);
  }
  return tty_fd >= 0;
}

bool is_reverse(unsigned char attribute) { return (attribute & 0x70) != 0; }

}  // namespace

void video_put_char(unsigned char cp437, unsigned char attribute) {
  if (!have_terminal()) return;
  std::string out;
  int wanted = is_reverse(attribute) ? 1 : 0;
  if (wanted != shown_attribute) {
    out = wanted ? REVERSE : NORMAL;
    shown_attribute = wanted;
  }
  out += cp437_to_utf8(std::string_view(reinterpret_cast<const char*>(&cp437), 1));
  write_tty(out);
}

void video_teletype(unsigned char cp437) {
  if (!have_terminal()) return;
  write_tty(cp437_to_utf8(std::string_view(reinterpret_cast<const char*>(&cp437), 1)));
}

void video_hide_cursor() {
  if (!have_terminal()) return;
  cursor_hidden = 1;  // before the write: a signal that ends the program after it shows the cursor again
  write_tty(SAVE_AND_HIDE);
}

void video_restore_cursor() {
  if (!have_terminal()) return;
  write_tty(RESTORE_AND_SHOW);
  cursor_hidden = 0;
  shown_attribute = -1;  // other output may have come in between
}

}  // namespace dos
