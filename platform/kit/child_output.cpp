/*
 * Filters a child's output through a state machine whose state outlives each call, so a sequence
 * split between two reads is still dropped whole. feed keeps the bytes met in the Text state,
 * gives the others to skip_sequence_byte, and holds back an incomplete UTF-8 tail before it
 * converts the rest. finish belongs after the last feed: it converts that tail and returns to
 * Text.
 */
#include "platform/kit/child_output.h"

#include "platform/dos/cp437.h"
#include "platform/dos/utf8.h"

namespace kit {
namespace {

constexpr unsigned char ESC = 0x1B;
constexpr unsigned char BEL = 0x07;
// A sequence that never ends must not swallow the rest of the output.
constexpr std::size_t LONGEST_SEQUENCE = 256;

// Bytes at the end of text that begin a UTF-8 character not yet complete.
std::size_t unfinished_tail(std::string_view text) {
  const std::size_t size = text.size();
  // With E2 94 at the end, the first step back meets the continuation 94 and the second the lead
  // E2; its length 3 exceeds 2, so both bytes wait.
  for (std::size_t back = 1; back <= 4 && back <= size; ++back) {
    const auto byte = static_cast<unsigned char>(text[size - back]);
    if (dos::is_utf8_continuation(byte)) continue;  // look further back for the lead
    return dos::utf8_sequence_length(byte) > back ? back : 0;
  }
  return 0;
}

}  // namespace

void ChildOutputDecoder::skip_sequence_byte(unsigned char byte) {
  // The 257th byte after the Esc is itself dropped; text resumes with the byte that follows it.
  if (++sequence_length_ > LONGEST_SEQUENCE) {
    state_ = State::Text;
    return;
  }
  switch (state_) {
    case State::Escape:
      if (byte == '[') state_ = State::ControlSequence;
      else if (byte == ']' || byte == 'P' || byte == 'X' || byte == '^' || byte == '_') {
        state_ = State::ControlString;
        string_escape_ = false;
      } else if (byte >= 0x20 && byte <= 0x2F) state_ = State::EscapeIntermediate;
      else state_ = State::Text;  // a two-byte sequence such as Esc 7 (save cursor)
      break;
    case State::EscapeIntermediate:
      if (byte < 0x20 || byte > 0x2F) state_ = State::Text;
      break;
    case State::ControlSequence:
      if (byte >= 0x40 && byte <= 0x7E) state_ = State::Text;
      break;
    case State::ControlString:
      if (byte == BEL || (string_escape_ && byte == '\\')) state_ = State::Text;
      string_escape_ = byte == ESC;
      break;
    case State::Text:
      break;
  }
}

std::string ChildOutputDecoder::feed(std::string_view bytes) {
  std::string text = std::move(pending_utf8_);
  pending_utf8_.clear();
  for (const char c : bytes) {
    const auto byte = static_cast<unsigned char>(c);
    if (state_ == State::Text) {
      if (byte == ESC) {
        state_ = State::Escape;
        sequence_length_ = 0;
      } else {
        text.push_back(c);
      }
    } else {
      skip_sequence_byte(byte);
    }
  }
  const std::size_t tail = unfinished_tail(text);
  pending_utf8_.assign(text, text.size() - tail, tail);
  text.resize(text.size() - tail);
  return dos::utf8_to_cp437(text);
}

std::string ChildOutputDecoder::finish() {
  std::string rest = dos::utf8_to_cp437(pending_utf8_);
  pending_utf8_.clear();
  state_ = State::Text;
  return rest;
}

}  // namespace kit
