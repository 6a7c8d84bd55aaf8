/*
 * Hands out the queued events from the front without waiting; the timeout plays no part.
 */
#include "platform/kit/input.h"

namespace kit {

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
