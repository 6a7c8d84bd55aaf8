#pragma once
#include <cstddef>
#include <string>
#include <string_view>

// What a child writes to its terminal, turned into code-page-437 text for
// the region drawing: terminal control sequences (cursor save and restore,
// hiding the cursor, colours, titles) are dropped, and UTF-8 characters are
// converted even when a read splits one of them.
namespace kit {

class ChildOutputDecoder {
 public:
  // The text of these bytes that is complete; an unfinished character or
  // control sequence waits for the next call.
  std::string feed(std::string_view bytes);
  // Whatever is still waiting, at the child's end.
  std::string finish();

 private:
  enum class State { Text, Escape, EscapeIntermediate, ControlSequence, ControlString };
  void skip_sequence_byte(unsigned char byte);

  State state_ = State::Text;
  bool string_escape_ = false;  // an Esc inside a control string: "\" ends it
  std::size_t sequence_length_ = 0;
  std::string pending_utf8_;
};

}  // namespace kit
