// Keys from standard input. On a terminal, keys arrive in non-canonical mode,
// escape sequences become extended keys and lines are edited here; anywhere
// else the bytes are the keys. UTF-8 becomes code page 437 in both cases.
#include "platform/dos/keyboard.h"

#include <poll.h>
#include <unistd.h>

#include <cerrno>
#include <algorithm>
#include <cstring>
#include <deque>
#include <string>

#include "platform/dos/cp437.h"
#include "platform/dos/key_sequences.h"
#include "platform/dos/terminal_modes.h"
#include "platform/dos/utf8.h"

namespace dos {
namespace {

// How long the rest of an escape sequence or of a UTF-8 character may take
// to follow its first byte; a lone Esc is known only when nothing follows.
constexpr int SEQUENCE_WAIT_MS = 50;
constexpr std::size_t LONGEST_SEQUENCE = 16;

class StdinKeyboard : public Keyboard {
 public:
  Key read_key() override;
  bool key_waiting() override;
  void read_line(char* buffer, int max_chars) override;
  bool take_escape() override;

 private:
  // Reads what standard input holds into pending; waits up to timeout_ms
  // (-1: without limit). False when nothing came.
  bool fill(int timeout_ms);
  bool next_byte(unsigned char& byte, int timeout_ms);
  // The next key, waiting for it; false at the end of input.
  bool next_key(Key& key);
  Key finish_escape();
  unsigned char finish_utf8(unsigned char lead);
  bool take_pending_line(std::string& line);
  std::string read_terminal_line(std::size_t max_chars);
  std::string read_piped_line();

  std::deque<unsigned char> pending_;
  bool at_end_ = false;
};

bool StdinKeyboard::fill(int timeout_ms) {
  if (at_end_) return false;
  struct pollfd p {STDIN_FILENO, POLLIN, 0};
  int ready;
  do ready = ::poll(&p, 1, timeout_ms);
  while (ready < 0 && errno == EINTR);
  if (ready <= 0) return false;
  unsigned char chunk[256];
  ssize_t n;
  do n = ::read(STDIN_FILENO, chunk, sizeof chunk);
  while (n < 0 && errno == EINTR);
  if (n <= 0) {
    at_end_ = true;  // end of file, or a terminal that hung up
    return false;
  }
  pending_.insert(pending_.end(), chunk, chunk + n);
  return true;
}

bool StdinKeyboard::next_byte(unsigned char& byte, int timeout_ms) {
  if (pending_.empty() && !fill(timeout_ms)) return false;
  byte = pending_.front();
  pending_.pop_front();
  return true;
}

// An Esc that another key follows at once is that key with Alt (no part of
// QX takes one), or the start of an escape sequence; alone, or before
// another Esc, it is Esc.
Key StdinKeyboard::finish_escape() {
  unsigned char byte;
  if (pending_.empty() && !fill(SEQUENCE_WAIT_MS)) return {KEY_ESC, false};
  byte = pending_.front();
  if (byte == KEY_ESC) return {KEY_ESC, false};  // the next Esc stays
  if (byte != '[' && byte != 'O') {
    pending_.pop_front();
    if (byte >= 0x80) finish_utf8(byte);
    return {EXT_UNKNOWN, true};
  }
  std::string sequence;
  while (!escape_sequence_done(sequence) && sequence.size() < LONGEST_SEQUENCE &&
         next_byte(byte, SEQUENCE_WAIT_MS))
    sequence += static_cast<char>(byte);
  return {extended_code(sequence), true};
}

unsigned char StdinKeyboard::finish_utf8(unsigned char lead) {
  const std::size_t length = utf8_sequence_length(lead);
  std::string bytes(1, static_cast<char>(lead));
  unsigned char byte;
  while (bytes.size() < length) {
    if (pending_.empty() && !fill(SEQUENCE_WAIT_MS)) break;
    byte = pending_.front();
    if (!is_utf8_continuation(byte)) break;  // the next key
    pending_.pop_front();
    bytes += static_cast<char>(byte);
  }
  std::string cp437 = utf8_to_cp437(bytes);
  return cp437.size() == 1 ? static_cast<unsigned char>(cp437[0]) : '_';
}

bool StdinKeyboard::next_key(Key& key) {
  unsigned char byte = 0;
  if (!next_byte(byte, -1)) return false;
  if (byte == KEY_ESC && terminal_active())
    key = finish_escape();
  else if (byte >= 0x80)
    key = {finish_utf8(byte), false};
  else
    key = {byte, false};
  return true;
}

Key StdinKeyboard::read_key() {
  const TerminalMode before = terminal_mode();
  set_terminal_mode(TerminalMode::key_wait);
  Key key;
  if (!next_key(key)) key = {KEY_ESC, false};
  set_terminal_mode(before);
  return key;
}

bool StdinKeyboard::key_waiting() { return !pending_.empty() || fill(0); }

// Bytes from a pipe or a file are answers written ahead for the questions
// to come: only an Esc among them is taken here, and nothing after it.
bool StdinKeyboard::take_escape() {
  if (terminal_active()) return Keyboard::take_escape();
  if (!key_waiting() || pending_.front() != KEY_ESC) return false;
  pending_.pop_front();
  return true;
}

// A line that standard input already holds, with its line end: CR, LF or
// CR LF.
bool StdinKeyboard::take_pending_line(std::string& line) {
  for (std::size_t i = 0; i < pending_.size(); ++i) {
    if (pending_[i] != '\r' && pending_[i] != '\n') continue;
    std::size_t end = i + (pending_[i] == '\r' && i + 1 < pending_.size() && pending_[i + 1] == '\n' ? 2 : 1);
    line.assign(pending_.begin(), pending_.begin() + static_cast<std::ptrdiff_t>(i));
    pending_.erase(pending_.begin(), pending_.begin() + static_cast<std::ptrdiff_t>(end));
    return true;
  }
  return false;
}

void echo(std::string_view text) {
  if (!text.empty() && ::write(STDIN_FILENO, text.data(), text.size()) < 0) {
    // A terminal that cannot be written to shows nothing.
  }
}

constexpr unsigned char KEY_BACKSPACE = '\b';
constexpr unsigned char KEY_DELETE_BACK = 0x7F;
constexpr unsigned char KEY_CTRL_D = 0x04;
constexpr unsigned char KEY_CTRL_U = 0x15;

void erase_shown(std::string& line, std::size_t count) {
  for (; count > 0 && !line.empty(); --count) {
    line.pop_back();
    echo("\b \b");
  }
}

// The line is edited here by characters of code page 437, not by the
// terminal: its line discipline erases one byte of a UTF-8 character where
// it lacks the UTF-8 flag, and takes the escape sequences of cursor keys
// into the line. Each character shows as it will be used ("_" for one
// without a form in code page 437); Backspace erases one, Ctrl-U and Esc the
// whole line, Enter ends it with the cursor back at the start of the input
// line, and Ctrl-D at an empty line is the end of input. Extended keys and
// Alt keys are ignored. Keys typed ahead take the same way.
std::string StdinKeyboard::read_terminal_line(std::size_t max_chars) {
  std::string line;
  Key key;
  while (next_key(key)) {
    if (key.extended) continue;
    switch (key.code) {
      case '\r':
      case '\n':
        echo("\r");
        return line;
      case KEY_BACKSPACE:
      case KEY_DELETE_BACK:
        erase_shown(line, 1);
        continue;
      case KEY_CTRL_U:
      case KEY_ESC:
        erase_shown(line, line.size());
        continue;
      case KEY_CTRL_D:
        if (line.empty()) return line;
        continue;
      default:
        break;
    }
    if (key.code < ' ' || line.size() >= max_chars) continue;
    line += static_cast<char>(key.code);
    echo(cp437_to_utf8(std::string(1, static_cast<char>(key.code))));
  }
  return line;
}

std::string StdinKeyboard::read_piped_line() {
  std::string line;
  while (!take_pending_line(line)) {
    if (!fill(-1)) {  // the last line may lack its line end
      line.assign(pending_.begin(), pending_.end());
      pending_.clear();
      break;
    }
  }
  return line;
}

void StdinKeyboard::read_line(char* buffer, int max_chars) {
  const std::size_t limit = static_cast<std::size_t>(max_chars < 0 ? 0 : max_chars);
  std::string cp437 = terminal_active() ? read_terminal_line(limit) : utf8_to_cp437(read_piped_line());
  std::size_t kept = std::min(cp437.size(), limit);
  std::memcpy(buffer, cp437.data(), kept);
  buffer[kept] = '\0';
}

StdinKeyboard standard_input;
Keyboard* keyboard_in_force = &standard_input;

}  // namespace

bool Keyboard::take_escape() {
  if (!key_waiting()) return false;
  const Key key = read_key();
  if (key.extended || key.code != KEY_ESC) return false;
  while (key_waiting()) read_key();
  return true;
}

Keyboard& keyboard() { return *keyboard_in_force; }

void set_keyboard(Keyboard* replacement) {
  keyboard_in_force = replacement != nullptr ? replacement : &standard_input;
}

ScriptedKeyboard::ScriptedKeyboard(std::string_view keys) : keys_(keys) {}

Key ScriptedKeyboard::read_key() {
  if (next_ >= keys_.size()) return {KEY_ESC, false};
  auto byte = static_cast<unsigned char>(keys_[next_++]);
  if (byte != 0) return {byte, false};
  if (next_ >= keys_.size()) return {KEY_ESC, false};
  return {static_cast<unsigned char>(keys_[next_++]), true};
}

bool ScriptedKeyboard::key_waiting() { return next_ < keys_.size(); }

// A line is the bytes up to the next CR or LF (code page 437 already).
void ScriptedKeyboard::read_line(char* buffer, int max_chars) {
  std::size_t end = keys_.find_first_of("\r\n", next_);
  if (end == std::string_view::npos) end = keys_.size();
  std::string_view line = keys_.substr(next_, end - next_);
  next_ = end < keys_.size() ? end + 1 : end;
  std::size_t kept = std::min(line.size(), static_cast<std::size_t>(max_chars < 0 ? 0 : max_chars));
  std::memcpy(buffer, line.data(), kept);
  buffer[kept] = '\0';
}

}  // namespace dos
