// The terminal's settings are kept at start and put back on every way out:
// at exit and from the handlers of the signals that end the program, both
// through leave_nothing_behind (way_out.h), and when the program stops.
#include "platform/dos/terminal.h"

#include <termios.h>
#include <unistd.h>

#include <csignal>

#include "platform/dos/terminal_modes.h"
#include "platform/dos/way_out.h"

namespace dos {
namespace {

struct termios saved_settings;
volatile std::sig_atomic_t settings_kept = 0;
volatile std::sig_atomic_t current_mode = static_cast<int>(TerminalMode::keys);
void (*volatile restore_hook)() = nullptr;
bool started = false;

const int ending_signals[] = {SIGINT, SIGTERM, SIGHUP, SIGQUIT};  // SIGPIPE: console_start ignores it

struct termios settings_for(TerminalMode mode) {
  struct termios t = saved_settings;
  t.c_lflag &= ~static_cast<tcflag_t>(ICANON | ECHO | ECHONL | IEXTEN);
  t.c_iflag &= ~static_cast<tcflag_t>(ICRNL | INLCR | IGNCR);
  if (mode == TerminalMode::key_wait) t.c_lflag &= ~static_cast<tcflag_t>(ISIG);
  t.c_cc[VMIN] = 1;
  t.c_cc[VTIME] = 0;
  return t;
}

void apply(TerminalMode mode) {
  struct termios t = settings_for(mode);
  tcsetattr(STDIN_FILENO, TCSANOW, &t);
}

// Async-signal-safe: tcsetattr and the hook's write only.
void restore_now() {
  if (restore_hook != nullptr) restore_hook();
  if (settings_kept) tcsetattr(STDIN_FILENO, TCSANOW, &saved_settings);
}

// A signal that ends the program also takes away the part-file it was
// writing: the old file stays, and nothing hidden is left behind.
void on_ending_signal(int sig) {
  leave_nothing_behind();
  std::signal(sig, SIG_DFL);
  raise(sig);  // delivered with its default action once the handler returns
}

void on_stop(int) {
  restore_now();
  std::signal(SIGTSTP, SIG_DFL);
  sigset_t stop;
  sigemptyset(&stop);
  sigaddset(&stop, SIGTSTP);
  sigprocmask(SIG_UNBLOCK, &stop, nullptr);
  raise(SIGTSTP);
}

void on_continue(int);

void install(int sig, void (*handler)(int)) {
  struct sigaction action {};
  action.sa_handler = handler;
  sigemptyset(&action.sa_mask);
  action.sa_flags = SA_RESTART;
  sigaction(sig, &action, nullptr);
}

void on_continue(int) {
  if (settings_kept) apply(static_cast<TerminalMode>(static_cast<int>(current_mode)));
  install(SIGTSTP, on_stop);
}

}  // namespace

void terminal_start() {
  if (started) return;
  started = true;
  if (isatty(STDIN_FILENO) && tcgetattr(STDIN_FILENO, &saved_settings) == 0) {
    settings_kept = 1;
    apply(TerminalMode::keys);
  }
  // Installed even without a terminal on standard input: the menu line may
  // still have hidden the cursor of the controlling terminal.
  for (int sig : ending_signals) install(sig, on_ending_signal);
  install(SIGTSTP, on_stop);
  install(SIGCONT, on_continue);
  leave_nothing_behind_at_exit();
}

void terminal_restore() {
  restore_now();
  settings_kept = 0;
}

bool terminal_active() { return settings_kept != 0; }

TerminalMode terminal_mode() { return static_cast<TerminalMode>(static_cast<int>(current_mode)); }

void set_terminal_mode(TerminalMode mode) {
  current_mode = static_cast<int>(mode);
  if (settings_kept) apply(mode);
}

void set_terminal_restore_hook(void (*hook)()) { restore_hook = hook; }

}  // namespace dos
