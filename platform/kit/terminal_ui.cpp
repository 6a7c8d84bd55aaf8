#include "platform/kit/terminal_ui.h"

#define NCURSES_WIDECHAR 1
#include <ncursesw/curses.h>

#include <poll.h>
#include <pthread.h>
#include <sys/ioctl.h>
#include <termios.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <clocale>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <deque>
#include <string>

#include "platform/dos/cp437.h"
#include "platform/kit/input.h"
#include "platform/kit/narrow_glyphs.h"
#include "platform/kit/screen.h"

namespace kit {

namespace {

constexpr int ESC_DELAY_MS = 25;
// The signals that end the program while the terminal is ours.
constexpr int ENDING_SIGNALS[] = {SIGINT, SIGTERM, SIGHUP, SIGQUIT};

// The glyphs of the code-page-437 control range, which the conversion of
// texts keeps as control characters but the screen shows as pictures.
constexpr wchar_t CONTROL_GLYPHS[32] = {
    L' ',    L'\u263A', L'\u263B', L'\u2665', L'\u2666', L'\u2663', L'\u2660', L'\u2022',
    L'\u25D8', L'\u25CB', L'\u25D9', L'\u2642', L'\u2640', L'\u266A', L'\u266B', L'\u263C',
    L'\u25BA', L'\u25C4', L'\u2195', L'\u203C', L'\u00B6', L'\u00A7', L'\u25AC', L'\u21A8',
    L'\u2191', L'\u2193', L'\u2192', L'\u2190', L'\u221F', L'\u2194', L'\u25B2', L'\u25BC'};
constexpr wchar_t GLYPH_HOUSE = L'\u2302';  // 0x7F

// PC colour numbers (blue is 1, red 4) in curses order (red is 1, blue 4).
constexpr short CURSES_COLOUR[8] = {COLOR_BLACK, COLOR_BLUE,    COLOR_GREEN, COLOR_CYAN,
                                    COLOR_RED,   COLOR_MAGENTA, COLOR_YELLOW, COLOR_WHITE};

struct Terminal {
  bool created = false;  // ncurses set up once; later starts resume it
  SCREEN* curses_screen = nullptr;
  FILE* terminal_file = nullptr;  // /dev/tty when standard input or output is not the terminal
  int output_fd = STDOUT_FILENO;
  int input_fd = STDIN_FILENO;
  termios saved_modes{};
  bool have_saved_modes = false;
  bool mouse = false;
  bool utf8 = true;  // the locale's character set, and so the terminal's
  wchar_t glyphs[256] = {};
  int colour_pairs[256] = {};  // 0 while not allocated
  // What leaving the terminal writes, kept ready for a signal handler, which
  // may only write() and tcsetattr().
  char leave_sequence[256] = {};
  std::size_t leave_length = 0;
};

Terminal& terminal() {
  static Terminal the_terminal;
  return the_terminal;
}

volatile std::sig_atomic_t terminal_active = 0;
volatile std::sig_atomic_t resize_pending = 0;

void build_glyphs(Terminal& t) {
  for (int code = 0; code < 256; ++code) {
    if (code < 32) {
      t.glyphs[code] = CONTROL_GLYPHS[code];
    } else if (code == 0x7F) {
      t.glyphs[code] = GLYPH_HOUSE;
    } else {
      t.glyphs[code] = static_cast<wchar_t>(dos::code_point_of(static_cast<unsigned char>(code)));
    }
  }
}

void append_leave(Terminal& t, const char* sequence) {
  if (sequence == nullptr || sequence == reinterpret_cast<const char*>(-1)) return;
  const std::size_t length = std::strlen(sequence);
  if (t.leave_length + length > sizeof t.leave_sequence) return;
  std::memcpy(t.leave_sequence + t.leave_length, sequence, length);
  t.leave_length += length;
}

void prepare_leave_sequence(Terminal& t) {
  t.leave_length = 0;
  // The mouse reports off (normal and SGR encodings), the cursor back, the
  // keypad back to its normal mode, the main screen back.
  if (t.mouse) append_leave(t, "\033[?1000l\033[?1006l");
  append_leave(t, tigetstr(const_cast<char*>("cnorm")));
  append_leave(t, tigetstr(const_cast<char*>("rmkx")));
  append_leave(t, tigetstr(const_cast<char*>("rmcup")));
}

void leave_on_signal(int signal_number) {
  if (terminal_active) {
    const Terminal& t = terminal();
    ssize_t written = write(t.output_fd, t.leave_sequence, t.leave_length);
    static_cast<void>(written);
    if (t.have_saved_modes) tcsetattr(t.input_fd, TCSANOW, &t.saved_modes);
    terminal_active = 0;
  }
  std::signal(signal_number, SIG_DFL);
  std::raise(signal_number);
}

void note_resize(int) { resize_pending = 1; }

// Installed before ncurses starts, which then leaves these signals to us.
void install_signal_handlers() {
  struct sigaction resize {};
  resize.sa_handler = note_resize;
  sigemptyset(&resize.sa_mask);
  sigaction(SIGWINCH, &resize, nullptr);
  for (int signal_number : ENDING_SIGNALS) {
    struct sigaction previous {};
    sigaction(signal_number, nullptr, &previous);
    if (previous.sa_handler == SIG_IGN) continue;  // nohup and the like keep their choice
    struct sigaction action {};
    action.sa_handler = leave_on_signal;
    sigemptyset(&action.sa_mask);
    sigaction(signal_number, &action, nullptr);
  }
}

// The character type of the environment's locale is the terminal's
// character set: in UTF-8 every glyph shows as itself, in another the frames
// take the terminal's line characters and text its own characters.
void take_terminal_locale(Terminal& t) {
  std::setlocale(LC_CTYPE, "");
  t.utf8 = locale_is_utf8();
}

// The settings are kept before ncurses starts, which changes some of them
// already while it sets up.
bool open_terminal(Terminal& t) {
  FILE* output = stdout;
  FILE* input = stdin;
  if (!isatty(STDIN_FILENO) || !isatty(STDOUT_FILENO)) {
    t.terminal_file = std::fopen("/dev/tty", "r+e");
    if (t.terminal_file == nullptr) return false;
    output = input = t.terminal_file;
    t.output_fd = t.input_fd = fileno(t.terminal_file);
  }
  t.have_saved_modes = tcgetattr(t.input_fd, &t.saved_modes) == 0;
  t.curses_screen = newterm(nullptr, output, input);
  if (t.curses_screen != nullptr) return true;
  if (t.terminal_file != nullptr) std::fclose(t.terminal_file);
  t.terminal_file = nullptr;
  t.output_fd = STDOUT_FILENO;
  t.input_fd = STDIN_FILENO;
  t.have_saved_modes = false;
  return false;
}

void set_modes(Terminal& t) {
  raw();
  noecho();
  nonl();
  keypad(stdscr, TRUE);
  set_escdelay(ESC_DELAY_MS);
  if (has_colors()) start_color();
  const mmask_t wanted = BUTTON1_PRESSED | BUTTON3_PRESSED | BUTTON4_PRESSED | BUTTON5_PRESSED;
  t.mouse = mousemask(wanted, nullptr) != 0;
  mouseinterval(0);
}

bool create_terminal(Terminal& t) {
  take_terminal_locale(t);
  build_glyphs(t);
  install_signal_handlers();
  if (!open_terminal(t)) return false;
  set_modes(t);
  prepare_leave_sequence(t);
  std::atexit(terminal_ui_stop);
  t.created = true;
  return true;
}

int colour_pair(Terminal& t, unsigned char attribute) {
  int& pair = t.colour_pairs[attribute];
  if (pair > 0) return pair;
  const int foreground = attribute & 0x0F;
  const int background = (attribute >> 4) & 0x0F;
  const bool sixteen = COLORS >= 16;
  const auto curses_colour = [&](int pc) {
    return CURSES_COLOUR[pc & 7] + (sixteen && (pc & 8) != 0 ? 8 : 0);
  };
  pair = alloc_pair(curses_colour(foreground), curses_colour(background));
  return pair > 0 ? pair : 0;
}

attr_t video_attributes(unsigned char attribute) {
  if (!has_colors()) {
    attr_t attrs = (attribute & 0x70) != 0 ? A_REVERSE : A_NORMAL;
    if ((attribute & 0x08) != 0 && (attribute & 0x70) == 0) attrs |= A_BOLD;
    return attrs;
  }
  // Without bright colours the terminal shows bright foregrounds as bold.
  return COLORS < 16 && (attribute & 0x08) != 0 ? A_BOLD : A_NORMAL;
}

void draw_model(Terminal& t) {
  const Screen& model = screen();
  const int rows = std::min(SCREEN_ROWS, LINES);
  const int columns = std::min(SCREEN_COLUMNS, COLS);
  for (int row = 0; row < rows; ++row) {
    for (int column = 0; column < columns; ++column) {
      const Cell& cell = model.cells[row][column];
      const wchar_t text[2] = {t.glyphs[cell.ch], L'\0'};
      int pair = has_colors() ? colour_pair(t, cell.attribute) : 0;
      cchar_t shown;
      if (t.utf8) {
        setcchar(&shown, text, video_attributes(cell.attribute), 0, &pair);
      } else {
        narrow_cell(text[0], video_attributes(cell.attribute), pair, shown);
      }
      mvadd_wch(row, column, &shown);
    }
  }
  const bool cursor_fits = model.cursor_column <= columns && model.cursor_row <= rows;
  if (model.cursor_visible && cursor_fits) {
    curs_set(1);
    move(model.cursor_row - 1, model.cursor_column - 1);
  } else {
    curs_set(0);
  }
  refresh();
}

void redraw_all(Terminal& t) {
  clearok(curscr, TRUE);
  erase();
  draw_model(t);
}

bool map_key(int code, InputEvent& event) {
  switch (code) {
    case KEY_UP: event.kind = KeyKind::Up; return true;
    case KEY_DOWN: event.kind = KeyKind::Down; return true;
    case KEY_LEFT: event.kind = KeyKind::Left; return true;
    case KEY_RIGHT: event.kind = KeyKind::Right; return true;
    case KEY_PPAGE: case KEY_A3: event.kind = KeyKind::PageUp; return true;
    case KEY_NPAGE: case KEY_C3: event.kind = KeyKind::PageDown; return true;
    case KEY_HOME: case KEY_A1: event.kind = KeyKind::Home; return true;
    case KEY_END: case KEY_C1: event.kind = KeyKind::End; return true;
    case KEY_IC: event.kind = KeyKind::Insert; return true;
    case KEY_DC: event.kind = KeyKind::Delete; return true;
    case KEY_BACKSPACE: event.kind = KeyKind::Backspace; return true;
    case KEY_ENTER: event.kind = KeyKind::Enter; return true;
    case KEY_BTAB: event.kind = KeyKind::ShiftTab; return true;
    default: break;
  }
  if (code >= KEY_F(1) && code <= KEY_F(63)) {
    event.kind = KeyKind::Function;
    event.ch = static_cast<unsigned char>(code - KEY_F0);
    return true;
  }
  return false;
}

bool map_mouse(const MEVENT& mouse, InputEvent& event) {
  event = InputEvent{};
  event.column = mouse.x + 1;
  event.row = mouse.y + 1;
  if ((mouse.bstate & BUTTON1_PRESSED) != 0) {
    event.kind = KeyKind::MouseLeft;
  } else if ((mouse.bstate & BUTTON3_PRESSED) != 0) {
    event.kind = KeyKind::MouseRight;
  } else if ((mouse.bstate & BUTTON4_PRESSED) != 0) {
    event.kind = KeyKind::Up;  // the wheel moves the highlight
  } else if ((mouse.bstate & BUTTON5_PRESSED) != 0) {
    event.kind = KeyKind::Down;
  } else {
    return false;
  }
  return true;
}

// ncurses reads every mouse report that has arrived at once (a quick click
// brings its press and release together) and hands them out newest first.
void read_mouse_events(std::deque<InputEvent>& pending) {
  MEVENT mouse;
  std::deque<InputEvent> events;
  while (getmouse(&mouse) == OK) {
    InputEvent event;
    if (map_mouse(mouse, event)) events.push_front(event);
  }
  pending.insert(pending.end(), events.begin(), events.end());
}

InputEvent map_character(wint_t ch) {
  switch (ch) {
    case L'\r': case L'\n': return InputEvent{KeyKind::Enter};
    case L'\t': return InputEvent{KeyKind::Tab};
    case 27: return InputEvent{KeyKind::Esc};
    case 8: case 127: return InputEvent{KeyKind::Backspace};
    default: break;
  }
  if (ch < 32) return InputEvent{KeyKind::Char, static_cast<unsigned char>(ch)};
  return InputEvent{KeyKind::Char, static_cast<unsigned char>(dos::cp437_of(static_cast<char32_t>(ch)))};
}

// Turns one thing that ncurses read into events; none for what the kit does
// not use (a mouse release, an unknown key).
void map_read(int result, wint_t ch, std::deque<InputEvent>& pending) {
  InputEvent event;
  if (result == OK) {
    pending.push_back(map_character(ch));
  } else if (ch == KEY_RESIZE) {
    redraw_all(terminal());
    pending.push_back(InputEvent{KeyKind::Resize});
  } else if (ch == KEY_MOUSE) {
    read_mouse_events(pending);
  } else if (map_key(static_cast<int>(ch), event)) {
    pending.push_back(event);
  }
}

// A new size, noted by the signal and taken when keys are next read:
// resizeterm then queues the KEY_RESIZE that redraws the screen.
void take_new_size() {
  if (!resize_pending) return;
  resize_pending = 0;
  winsize size{};
  if (ioctl(terminal().output_fd, TIOCGWINSZ, &size) == 0 && size.ws_row > 0 && size.ws_col > 0) {
    resizeterm(size.ws_row, size.ws_col);
  }
}

enum class Wait { Ready, TimeUp, TerminalGone };

// Waits for input or a new size. The signal is blocked between looking at
// its flag and waiting, so that one arriving in between still ends the wait.
Wait wait_for_input(int timeout_ms) {
  sigset_t resize_signal;
  sigset_t previous;
  sigemptyset(&resize_signal);
  sigaddset(&resize_signal, SIGWINCH);
  pthread_sigmask(SIG_BLOCK, &resize_signal, &previous);
  Wait result = Wait::Ready;
  if (!resize_pending) {
    pollfd ready{terminal().input_fd, POLLIN, 0};
    const timespec limit{timeout_ms / 1000, (timeout_ms % 1000) * 1000000L};
    const int polled = ppoll(&ready, 1, timeout_ms < 0 ? nullptr : &limit, &previous);
    if (polled == 0) result = Wait::TimeUp;
    if (polled > 0 && (ready.revents & POLLIN) == 0) result = Wait::TerminalGone;
  }
  pthread_sigmask(SIG_SETMASK, &previous, nullptr);
  return result;
}

// ncurses alone would take a new size only after the next key, and keeps
// keys of its own (the rest of a sequence it did not know), so the keys it
// holds are taken without waiting and only then does the wait begin.
class TerminalInput : public Input {
 public:
  bool next(InputEvent& event, int timeout_ms) override {
    if (!terminal_active) {
      event = InputEvent{KeyKind::Esc};
      return true;
    }
    using Clock = std::chrono::steady_clock;
    const auto deadline = Clock::now() + std::chrono::milliseconds(timeout_ms);
    while (pending_.empty()) {
      take_new_size();
      if (read_waiting_key()) continue;
      int wait = -1;
      if (timeout_ms >= 0) {
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now());
        if (left.count() <= 0) return false;
        wait = static_cast<int>(left.count());
      }
      if (wait_for_input(wait) == Wait::TerminalGone) {
        // Leave the dialogue as Esc would.
        pending_.push_back(InputEvent{KeyKind::Esc});
      }
    }
    event = pending_.front();
    pending_.pop_front();
    return true;
  }

 private:
  bool read_waiting_key() {
    timeout(0);
    wint_t ch = 0;
    const int result = get_wch(&ch);
    if (result == ERR) return false;
    map_read(result, ch, pending_);
    return true;
  }

  std::deque<InputEvent> pending_;
};

}  // namespace

void terminal_ui_start() {
  Terminal& t = terminal();
  if (terminal_active) return;
  if (!t.created) {
    if (!create_terminal(t)) return;
  } else {
    reset_prog_mode();
  }
  terminal_active = 1;
  redraw_all(t);
}

void terminal_ui_stop() {
  if (!terminal_active) return;
  Terminal& t = terminal();
  endwin();
  if (t.have_saved_modes) tcsetattr(t.input_fd, TCSANOW, &t.saved_modes);
  terminal_active = 0;
}

bool terminal_ui_active() { return terminal_active != 0; }

void refresh_screen() {
  if (terminal_active) draw_model(terminal());
}

Input& terminal_input() {
  static TerminalInput the_input;
  return the_input;
}

}  // namespace kit
