/*
 * Gives the dialogues a single source of events: the terminal, unless set_input has put another in
 * its place.
 */
#include "platform/kit/input.h"

#include "platform/kit/terminal_ui.h"

namespace kit {

namespace {

Input* replacement_input = nullptr;

}  // namespace

Input& input() { return replacement_input != nullptr ? *replacement_input : terminal_input(); }

// Only the pointer is kept, so the replacement must outlive its use here.
void set_input(Input* replacement) { replacement_input = replacement; }

bool ScriptedInput::next(InputEvent& event, int /*timeout_ms*/) {
  if (events_.empty()) {
    event = InputEvent{KeyKind::Esc};
    return true;
  }
  event = events_.front();
  events_.pop_front();
  return true;
}

}  // namespace kit
