/*
 * Edits one line of text on the screen model. edit_field draws the prompt, copies at most width
 * characters of the caller's text into a Field and then loops: draw, refresh, read one event, let
 * handle change the field. The loop runs until handle reports an end, and only an accepted field
 * is copied back into the caller's string.
 */
#include "platform/kit/edit_field.h"

#include <algorithm>

#include "platform/kit/input.h"
#include "platform/kit/input_in_force.h"
#include "platform/kit/screen.h"
#include "platform/kit/terminal_ui.h"
#include "platform/kit/window.h"

namespace kit {

namespace {

// The field shows its extent in reverse video.
constexpr unsigned char FIELD_ATTRIBUTE = 0x70;

struct Field {
  int column;  // the field's first cell on the screen
  int row;
  std::size_t width;
  std::string text;
  std::size_t cursor = 0;  // 0 .. text.size()
  bool inserting = true;
};

void draw(const Field& field) {
  std::string shown = field.text;
  // Padding to the full width paints the whole field and overwrites what a longer text left
  // behind.
  shown.resize(field.width, ' ');
  screen().put_text(field.column, field.row, shown, FIELD_ATTRIBUTE);
  // A full field keeps the cursor on its last cell.
  const std::size_t cursor = std::min(field.cursor, field.width - 1);
  screen().cursor_column = field.column + static_cast<int>(cursor);
  screen().cursor_row = field.row;
}

// Overwriting needs a character under the cursor; at the end of the text both modes insert. A full
// field ignores an insertion but can still be overwritten, since that keeps the length.
void type_character(Field& field, unsigned char ch) {
  if (!field.inserting && field.cursor < field.text.size()) {
    field.text[field.cursor++] = static_cast<char>(ch);
    return;
  }
  if (field.text.size() >= field.width) return;
  field.text.insert(field.cursor++, 1, static_cast<char>(ch));
}

enum class FieldEnd { Open, Accepted, Cancelled };

FieldEnd handle(Field& field, const InputEvent& event) {
  switch (event.kind) {
    case KeyKind::Enter: case KeyKind::Tab: case KeyKind::ShiftTab:
    case KeyKind::Up: case KeyKind::Down: case KeyKind::PageUp: case KeyKind::PageDown:
      return FieldEnd::Accepted;
    case KeyKind::Esc: case KeyKind::MouseRight:
      return FieldEnd::Cancelled;
    case KeyKind::Left: if (field.cursor > 0) --field.cursor; break;
    case KeyKind::Right: if (field.cursor < field.text.size()) ++field.cursor; break;
    case KeyKind::Home: field.cursor = 0; break;
    case KeyKind::End: field.cursor = field.text.size(); break;
    case KeyKind::Insert: field.inserting = !field.inserting; break;
    case KeyKind::Backspace:
      if (field.cursor > 0) field.text.erase(--field.cursor, 1);
      break;
    case KeyKind::Delete:
      if (field.cursor < field.text.size()) field.text.erase(field.cursor, 1);
      break;
    case KeyKind::MouseLeft:
      // With column 10 and width 5 the field's cells are 10 to 14. A click behind the text goes to
      // its end: with 3 characters, column 14 gives min(4, 3) = 3.
      if (event.row == field.row && event.column >= field.column &&
          event.column < field.column + static_cast<int>(field.width)) {
        field.cursor = std::min(static_cast<std::size_t>(event.column - field.column), field.text.size());
      }
      break;
    case KeyKind::Char:
      // Control keys arrive as Char too, with bytes below the blank, and are dropped here.
      if (event.ch >= ' ') type_character(field, event.ch);
      break;
    default: break;
  }
  return FieldEnd::Open;
}

}  // namespace

bool edit_field(std::string_view prompt, int row, int column, int width, std::string& text) {
  // draw takes width - 1 in an unsigned type, so a width of 0 must not get that far.
  if (width < 1) return false;
  screen().put_text(column, row, prompt, window_style(current_window()).window_attribute);
  Field field{column + static_cast<int>(prompt.size()), row, static_cast<std::size_t>(width),
              text.substr(0, static_cast<std::size_t>(width))};
  field.cursor = field.text.size();
  const bool cursor_was_visible = screen().cursor_visible;
  screen().cursor_visible = true;
  FieldEnd end = FieldEnd::Open;
  while (end == FieldEnd::Open) {
    draw(field);
    refresh_screen();
    InputEvent event;
    input().next(event, -1);
    end = handle(field, event);
  }
  // Restored before the result is looked at, so that accepting and cancelling both leave the
  // cursor as it was.
  screen().cursor_visible = cursor_was_visible;
  refresh_screen();
  if (end == FieldEnd::Cancelled) return false;
  text = field.text;
  return true;
}

}  // namespace kit
