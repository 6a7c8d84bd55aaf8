#include "platform/kit/child.h"

#include <fcntl.h>
#include <poll.h>
#include <pty.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <csignal>
#include <iterator>

#include "platform/dos/cp437.h"
#include "platform/kit/child_output.h"
#include "platform/kit/input.h"
#include "platform/kit/input_in_force.h"
#include "platform/kit/screen.h"
#include "platform/kit/teletype.h"
#include "platform/kit/terminal_ui.h"

namespace kit {
namespace {

constexpr int REGION_FAULT = 99;
constexpr int NOT_STARTED = -1;
// How long the loop waits for the child's output before it looks at the
// keys and the child again.
constexpr int OUTPUT_WAIT_MS = 10;
// Keys passed to the child per round, so that a flood of events cannot keep
// the loop from reading the child.
constexpr int KEYS_PER_ROUND = 8;
// After the child has ended, its last output is read until the terminal
// reports its end; a grandchild that keeps the terminal open is not waited
// for longer than this.
constexpr auto DRAIN_LIMIT = std::chrono::seconds(2);

// The argument vector as execv wants it; made before the fork, because the
// child may not allocate.
std::vector<char*> exec_arguments(const std::vector<std::string>& argv) {
  std::vector<char*> pointers;
  pointers.reserve(argv.size() + 1);
  for (const std::string& argument : argv) pointers.push_back(const_cast<char*>(argument.c_str()));
  pointers.push_back(nullptr);
  return pointers;
}

// In the child, just before exec: the signals that the parent handles or
// ignores get their default actions back, and none stays blocked.
void reset_signals_for_child() {
  for (const int signal_number : {SIGINT, SIGQUIT, SIGTERM, SIGHUP, SIGPIPE, SIGTSTP, SIGTTIN, SIGTTOU,
                                  SIGWINCH, SIGCHLD, SIGALRM}) {
    ::signal(signal_number, SIG_DFL);
  }
  sigset_t none;
  sigemptyset(&none);
  sigprocmask(SIG_SETMASK, &none, nullptr);
}

struct StartedChild {
  pid_t pid = -1;        // -1 when there is no child to wait for
  bool started = false;  // the program runs (exec succeeded)
};

// Forks with fork_child (fork, or forkpty for a child on a terminal of its
// own), sets the child up with prepare and executes argv there. A pipe that
// exec closes tells the parent whether the program runs: it stays empty then.
template <typename Fork, typename Prepare>
StartedChild start_child(const std::vector<std::string>& argv, Fork fork_child, Prepare prepare) {
  StartedChild child;
  if (argv.empty()) return child;
  std::vector<char*> arguments = exec_arguments(argv);
  int start_pipe[2];
  if (::pipe2(start_pipe, O_CLOEXEC) != 0) return child;
  child.pid = fork_child();
  if (child.pid == 0) {
    ::close(start_pipe[0]);
    reset_signals_for_child();
    if (prepare()) ::execv(arguments[0], arguments.data());
    const int error = errno;
    [[maybe_unused]] const ssize_t written = ::write(start_pipe[1], &error, sizeof error);
    ::_exit(127);
  }
  ::close(start_pipe[1]);
  if (child.pid > 0) {
    int error = 0;
    ssize_t got;
    do {
      got = ::read(start_pipe[0], &error, sizeof error);
    } while (got < 0 && errno == EINTR);
    child.started = got == 0;
  }
  ::close(start_pipe[0]);
  return child;
}

int exit_status(int wait_status) {
  if (WIFEXITED(wait_status)) return WEXITSTATUS(wait_status);
  if (WIFSIGNALED(wait_status)) return 128 + WTERMSIG(wait_status);
  return NOT_STARTED;
}

// While a child shares the terminal, Ctrl-C and Ctrl-\ are meant for it:
// the waiting parent ignores them, as a shell does. A child that ends
// without reading its keys must not end the parent that writes them, so
// SIGPIPE is ignored too and the write fails instead.
class InterruptsIgnored {
 public:
  InterruptsIgnored() {
    struct sigaction ignore = {};
    ignore.sa_handler = SIG_IGN;
    sigemptyset(&ignore.sa_mask);
    sigaction(SIGINT, &ignore, &old_interrupt_);
    sigaction(SIGQUIT, &ignore, &old_quit_);
    sigaction(SIGPIPE, &ignore, &old_pipe_);
  }
  ~InterruptsIgnored() {
    sigaction(SIGINT, &old_interrupt_, nullptr);
    sigaction(SIGQUIT, &old_quit_, nullptr);
    sigaction(SIGPIPE, &old_pipe_, nullptr);
  }
  InterruptsIgnored(const InterruptsIgnored&) = delete;
  InterruptsIgnored& operator=(const InterruptsIgnored&) = delete;

 private:
  struct sigaction old_interrupt_ = {};
  struct sigaction old_quit_ = {};
  struct sigaction old_pipe_ = {};
};

// The bytes a terminal sends for the function keys F1 to F12.
std::string function_key_bytes(unsigned char number) {
  static constexpr const char* SEQUENCES[] = {"\x1bOP",   "\x1bOQ",   "\x1bOR",   "\x1bOS",
                                              "\x1b[15~", "\x1b[17~", "\x1b[18~", "\x1b[19~",
                                              "\x1b[20~", "\x1b[21~", "\x1b[23~", "\x1b[24~"};
  if (number < 1 || number > std::size(SEQUENCES)) return {};
  return SEQUENCES[number - 1];
}

// The bytes a terminal sends for a key.
std::string key_bytes(const InputEvent& event) {
  switch (event.kind) {
    case KeyKind::Char: return dos::cp437_to_utf8(std::string(1, static_cast<char>(event.ch)));
    case KeyKind::Enter: return "\r";
    case KeyKind::Esc: return "\x1b";
    case KeyKind::Tab: return "\t";
    case KeyKind::ShiftTab: return "\x1b[Z";
    case KeyKind::Backspace: return "\x7f";
    case KeyKind::Up: return "\x1b[A";
    case KeyKind::Down: return "\x1b[B";
    case KeyKind::Right: return "\x1b[C";
    case KeyKind::Left: return "\x1b[D";
    case KeyKind::Home: return "\x1b[H";
    case KeyKind::End: return "\x1b[F";
    case KeyKind::Insert: return "\x1b[2~";
    case KeyKind::Delete: return "\x1b[3~";
    case KeyKind::PageUp: return "\x1b[5~";
    case KeyKind::PageDown: return "\x1b[6~";
    case KeyKind::Function: return function_key_bytes(event.ch);
    default: return {};
  }
}

void write_to_child(int master, const std::string& bytes) {
  std::size_t done = 0;
  while (done < bytes.size()) {
    const ssize_t written = ::write(master, bytes.data() + done, bytes.size() - done);
    if (written > 0) {
      done += static_cast<std::size_t>(written);
    } else if (written < 0 && errno == EINTR) {
      continue;
    } else {
      return;  // the child reads no more, or its input is full: the key is lost
    }
  }
}

// The keys that came since the last round go to the child as terminal
// bytes; each is shown to seen first. A resize redraws the screen.
void pass_keys(int to_child, const std::function<void(const InputEvent&)>& seen) {
  InputEvent event;
  for (int round = 0; round < KEYS_PER_ROUND && input().next(event, 0); ++round) {
    if (event.kind == KeyKind::Resize) {
      refresh_screen();
      continue;
    }
    if (seen) seen(event);
    write_to_child(to_child, key_bytes(event));
  }
}

// The child's terminal as the parent sees it: output drawn into the region,
// keys passed on.
class ChildTerminal {
 public:
  ChildTerminal(int master, const Region& region) : master_(master), region_(region) {}

  // Waits up to wait_ms for output and draws what came; false when none
  // came. Once the child's side is closed it only waits.
  bool read_output(int wait_ms) {
    if (closed_) {
      ::poll(nullptr, 0, wait_ms);
      return false;
    }
    pollfd ready = {master_, POLLIN, 0};
    if (::poll(&ready, 1, wait_ms) <= 0) return false;
    char buffer[4096];
    const ssize_t got = ::read(master_, buffer, sizeof buffer);
    if (got > 0) {
      draw(decoder_.feed(std::string_view(buffer, static_cast<std::size_t>(got))));
      return true;
    }
    if (got == 0 || (errno != EINTR && errno != EAGAIN)) closed_ = true;  // EIO: the child's side is closed
    return false;
  }

  bool open() const { return !closed_; }

  void pass_keys() { kit::pass_keys(master_, {}); }

  void finish() { draw(decoder_.finish()); }

 private:
  void draw(const std::string& cp437) {
    if (cp437.empty()) return;
    draw_in_region(region_, cp437);
    refresh_screen();
  }

  int master_;
  Region region_;
  ChildOutputDecoder decoder_;
  bool closed_ = false;
};

// The pipes of a command: its keys (the child reads end 0) and its standard
// error (the child writes end 1). The parent's ends do not block: a key the
// child does not take in time is lost, and the errors are read as they come.
struct CommandPipes {
  int keys[2] = {-1, -1};
  int errors[2] = {-1, -1};
  CommandPipes() {
    if (::pipe2(keys, O_CLOEXEC) != 0 || ::pipe2(errors, O_CLOEXEC) != 0) return;
    ::fcntl(keys[1], F_SETFL, ::fcntl(keys[1], F_GETFL) | O_NONBLOCK);
    ::fcntl(errors[0], F_SETFL, ::fcntl(errors[0], F_GETFL) | O_NONBLOCK);
  }
  ~CommandPipes() {
    for (const int fd : {keys[0], keys[1], errors[0], errors[1]}) {
      if (fd >= 0) ::close(fd);
    }
  }
  CommandPipes(const CommandPipes&) = delete;
  CommandPipes& operator=(const CommandPipes&) = delete;
  bool made() const { return errors[1] >= 0; }
  void close_child_ends() {
    ::close(keys[0]);
    ::close(errors[1]);
    keys[0] = errors[1] = -1;
  }
};

// What a command has written so far, handed to its watch: the output file
// read on from where the last round stopped, and its standard error pipe.
class CommandOutput {
 public:
  CommandOutput(int file, int errors, const CommandWatch& watch) : file_(file), errors_(errors), watch_(watch) {}
  ~CommandOutput() {
    if (file_ >= 0) ::close(file_);
  }
  CommandOutput(const CommandOutput&) = delete;
  CommandOutput& operator=(const CommandOutput&) = delete;

  // Waits up to wait_ms for standard error, then passes on what came on
  // either; the screen is shown again when anything did.
  void pass_on(int wait_ms) {
    pollfd ready = {errors_, POLLIN, 0};
    ::poll(&ready, errors_open_ ? 1 : 0, wait_ms);
    const bool came_errors = errors_open_ && read_pipe();
    if (read_file() || came_errors) refresh_screen();
  }
  bool errors_open() const { return errors_open_; }

 private:
  // Both are true when anything came.
  bool read_file() {
    bool came = false;
    char buffer[4096];
    ssize_t got;
    while (file_ >= 0 && (got = ::read(file_, buffer, sizeof buffer)) > 0) {
      came = true;
      if (watch_.output) watch_.output(std::string_view(buffer, static_cast<std::size_t>(got)));
    }
    return came;
  }
  bool read_pipe() {
    bool came = false;
    char buffer[4096];
    for (;;) {
      const ssize_t got = ::read(errors_, buffer, sizeof buffer);
      if (got > 0) {
        came = true;
        if (watch_.errors) watch_.errors(std::string_view(buffer, static_cast<std::size_t>(got)));
      } else if (got < 0 && errno == EINTR) {
        continue;
      } else {
        errors_open_ = got < 0 && errno == EAGAIN;  // 0: every writer has closed it
        return came;
      }
    }
  }

  int file_;
  int errors_;
  const CommandWatch& watch_;
  bool errors_open_ = true;
};

// Keeps the child's streams moving (pump) until it has ended; its exit
// status, or NOT_STARTED when it could not be waited for.
template <typename Pump>
int pump_until_ended(pid_t pid, Pump pump) {
  for (;;) {
    pump();
    int status = 0;
    const pid_t ended = ::waitpid(pid, &status, WNOHANG);
    if (ended == pid) return exit_status(status);
    if (ended < 0 && errno != EINTR) return NOT_STARTED;
  }
}

}  // namespace

void draw_in_region(const Region& region, const std::string& cp437) {
  // The screen's cursor, moved into the region, is where the drawing goes on.
  Screen& s = screen();
  Teletype teletype{Area{region.left, region.top, region.right, region.bottom}, region.attribute,
                    s.cursor_column - region.left + 1, s.cursor_row - region.top + 1};
  teletype_write(teletype, cp437);
  s.cursor_column = region.left + teletype.column - 1;
  s.cursor_row = region.top + teletype.row - 1;
}

int run_command(const std::vector<std::string>& argv, const std::string& stdout_path, const CommandWatch& watch) {
  refresh_screen();  // the windows drawn so far show while the child runs
  InterruptsIgnored interrupts;
  CommandPipes pipes;
  if (!pipes.made()) return NOT_STARTED;
  const StartedChild child = start_child(argv, [] { return ::fork(); }, [&stdout_path, &pipes] {
    const int output = ::open(stdout_path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0666);
    return output >= 0 && ::dup2(output, STDOUT_FILENO) >= 0 && (output == STDOUT_FILENO || ::close(output) == 0) &&
           ::dup2(pipes.keys[0], STDIN_FILENO) >= 0 && ::dup2(pipes.errors[1], STDERR_FILENO) >= 0;
  });
  pipes.close_child_ends();
  if (child.pid < 0) return NOT_STARTED;
  CommandOutput output(child.started ? ::open(stdout_path.c_str(), O_RDONLY | O_CLOEXEC) : -1, pipes.errors[0],
                       watch);
  const int result = pump_until_ended(child.pid, [&] {
    output.pass_on(OUTPUT_WAIT_MS);
    if (child.started) pass_keys(pipes.keys[1], watch.key);
  });
  const auto drain_end = std::chrono::steady_clock::now() + DRAIN_LIMIT;
  while (output.errors_open() && std::chrono::steady_clock::now() < drain_end) output.pass_on(OUTPUT_WAIT_MS * 5);
  output.pass_on(0);
  return child.started ? result : NOT_STARTED;
}

int run_in_region(const std::vector<std::string>& argv, const Region& region) {
  if (region.left < 1 || region.top < 1 || region.left > region.right || region.top > region.bottom) {
    return REGION_FAULT;
  }
  refresh_screen();
  winsize size = {};
  size.ws_row = static_cast<unsigned short>(region.bottom - region.top + 1);
  size.ws_col = static_cast<unsigned short>(region.right - region.left + 1);
  int master = -1;
  const StartedChild child =
      start_child(argv, [&master, &size] { return ::forkpty(&master, nullptr, nullptr, &size); }, [] { return true; });
  if (child.pid < 0) return NOT_STARTED;
  ::fcntl(master, F_SETFL, ::fcntl(master, F_GETFL) | O_NONBLOCK);

  ChildTerminal terminal(master, region);
  const int result = pump_until_ended(child.pid, [&] {
    terminal.read_output(OUTPUT_WAIT_MS);
    if (child.started) terminal.pass_keys();
  });
  const auto drain_end = std::chrono::steady_clock::now() + DRAIN_LIMIT;
  while (terminal.open() && std::chrono::steady_clock::now() < drain_end &&
         terminal.read_output(OUTPUT_WAIT_MS * 5)) {
  }
  terminal.finish();
  ::close(master);
  return child.started ? result : NOT_STARTED;
}

}  // namespace kit
