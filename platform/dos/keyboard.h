#pragma once
#include <cstddef>
#include <string_view>

// Keys as DOS delivers them: the code page 437 character, or the code of an
// extended key (cursor, function, Insert, Delete, paging keys).
namespace dos {

constexpr unsigned char KEY_ESC = 27;
constexpr unsigned char KEY_CTRL_C = 3;

struct Key {
  unsigned char code = 0;
  bool extended = false;
};

class Keyboard {
 public:
  virtual ~Keyboard() = default;
  // Waits for one key without echo. The end of input reads as Esc.
  virtual Key read_key() = 0;
  // Whether a key is waiting; never blocks. The end of input is no key.
  virtual bool key_waiting() = 0;
  // A typed line of at most max_chars characters (code page 437, no line
  // end) into buffer, NUL-terminated; empty at the end of input.
  virtual void read_line(char* buffer, int max_chars) = 0;
  // Whether Esc was pressed, for the checks between link attempts; never
  // blocks. As on DOS, the key waiting is taken whatever it is, and after
  // an Esc the keys typed ahead are dropped.
  virtual bool take_escape();
};

// The keyboard in force: standard input, or one that a test set.
Keyboard& keyboard();
void set_keyboard(Keyboard* replacement);  // nullptr restores standard input

inline Key read_key() { return keyboard().read_key(); }
inline bool key_waiting() { return keyboard().key_waiting(); }
inline void read_line(char* buffer, int max_chars) { keyboard().read_line(buffer, max_chars); }
inline bool take_escape() { return keyboard().take_escape(); }

// A keyboard that plays back bytes, for tests: each byte is one key, the
// byte 0 followed by a code is an extended key.
class ScriptedKeyboard : public Keyboard {
 public:
  explicit ScriptedKeyboard(std::string_view keys);
  Key read_key() override;
  bool key_waiting() override;
  void read_line(char* buffer, int max_chars) override;

 private:
  std::string_view keys_;
  std::size_t next_ = 0;
};

}  // namespace dos
