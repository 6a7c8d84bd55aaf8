#pragma once
#include <deque>

// Keys and mouse events as the kit's dialogues see them.
namespace kit {

enum class KeyKind {
  Char,  // ch holds the code-page-437 byte; control keys arrive as 1..31
  Enter, Esc, Tab, ShiftTab, Backspace,
  Up, Down, Left, Right, PageUp, PageDown, Home, End, Insert, Delete, Function,
  MouseLeft, MouseRight,  // column and row: 1-based screen cell
  Resize,
  Other,
};

struct InputEvent {
  KeyKind kind = KeyKind::Other;
  unsigned char ch = 0;
  int column = 0;
  int row = 0;
};

class Input {
 public:
  virtual ~Input() = default;
  // The next event; false when none came within timeout_ms (-1 waits).
  virtual bool next(InputEvent& event, int timeout_ms) = 0;
};

// Plays back a list of events; when they run out it answers Esc.
class ScriptedInput : public Input {
 public:
  explicit ScriptedInput(std::deque<InputEvent> events) : events_(std::move(events)) {}
  bool next(InputEvent& event, int timeout_ms) override;

 private:
  std::deque<InputEvent> events_;
};

}  // namespace kit
