/*
 * Tests the one-line edit field by playing key and mouse events into it and comparing the
 * resulting text, the return value and the screen. The edit helper installs a RecordingInput and
 * calls edit_field; the recording stays in the fixture, so a test can look at the screens seen
 * before each key. The text goes in and out through one reference, which changes when the editing
 * is accepted and stays as it was when it is cancelled. Tables hold the ending keys and the
 * editing keys.
 */
#include "platform/kit/edit_field.h"

#include <gtest/gtest.h>

#include <ostream>
#include <string>
#include <vector>

#include "tests/platform/kit/kit_fixture.h"

namespace {

using kit::KeyKind;
using kit_test::ch;
using kit_test::key;
using kit_test::left_click;
using kit_test::RecordingInput;
using kit_test::typed;

// Joins event lists so that a case can be written as keys + typed text + keys; a is taken by value
// and extended.
std::vector<kit::InputEvent> operator+(std::vector<kit::InputEvent> a, const std::vector<kit::InputEvent>& b) {
  a.insert(a.end(), b.begin(), b.end());
  return a;
}

// The mask editor's field: prompt at row 17, column 3, 64 columns.
class EditFieldTest : public kit_test::KitTest {
 protected:
  // The prompt takes 7 columns from column 3, so the field starts at column 10 and, at the full
  // width of 64, ends at column 73. The screen columns in the tests follow from this.
  bool edit(std::string& text, std::vector<kit::InputEvent> events, int width = 64) {
    input_ = std::make_unique<RecordingInput>(std::move(events));
    kit::set_input(input_.get());
    return kit::edit_field("Mask : ", 17, 3, width, text);
  }
  std::unique_ptr<RecordingInput> input_;
};

TEST_F(EditFieldTest, SixtyFourCharactersAreTakenAndTheSixtyFifthIsNot) {
  std::string text;
  const std::string typed_text = std::string(60, 'x') + "ABCDE";  // 65 characters
  EXPECT_TRUE(edit(text, typed(typed_text) + std::vector{key(KeyKind::Enter)}));
  // The E is dropped and the Enter after it still accepts the text, so a full field goes on taking
  // keys.
  EXPECT_EQ(text, typed_text.substr(0, 64));
}

TEST_F(EditFieldTest, EscLeavesTheTextAsItWas) {
  std::string text = "*.*";
  EXPECT_FALSE(edit(text, std::vector{key(KeyKind::Backspace)} + typed("NEW") + std::vector{key(KeyKind::Esc)}));
  EXPECT_EQ(text, "*.*");
  // The right mouse button cancels just as Esc does.
  EXPECT_FALSE(edit(text, std::vector{ch('Q'), kit_test::right_click(5, 5)}));
  EXPECT_EQ(text, "*.*");
}

// A key that ends the editing, with its name.
struct EndKey {
  const char* name;
  KeyKind kind;
};
// googletest finds this overload by the argument's type and prints the name instead of the raw
// bytes of the parameter.
void PrintTo(const EndKey& key, std::ostream* out) { *out << key.name; }

class EditEndTest : public EditFieldTest, public ::testing::WithParamInterface<EndKey> {};

TEST_P(EditEndTest, EndsWithTheNewText) {
  std::string text = "*.*";
  EXPECT_TRUE(edit(text, std::vector{key(KeyKind::Home), key(KeyKind::Delete)} + typed("X") + std::vector{key(GetParam().kind)}));
  EXPECT_EQ(text, "X.*");
  // Had the key not ended the editing, the field would have asked again and been given the Esc
  // that RecordingInput answers after its last event.
  EXPECT_EQ(input_->calls_after_end, 0);
}

INSTANTIATE_TEST_SUITE_P(Keys, EditEndTest,
                         ::testing::Values(EndKey{"Enter", KeyKind::Enter}, EndKey{"Tab", KeyKind::Tab},
                                           EndKey{"ShiftTab", KeyKind::ShiftTab}, EndKey{"Up", KeyKind::Up},
                                           EndKey{"Down", KeyKind::Down}, EndKey{"PageUp", KeyKind::PageUp},
                                           EndKey{"PageDown", KeyKind::PageDown}),
                         [](const ::testing::TestParamInfo<EndKey>& param) { return std::string(param.param.name); });

struct EditCase {
  std::string name;
  std::string start;
  std::vector<kit::InputEvent> keys;
  std::string result;
  int width = 64;
};

void PrintTo(const EditCase& c, std::ostream* os) { *os << c.name; }

class EditKeyTest : public EditFieldTest, public ::testing::WithParamInterface<EditCase> {};

TEST_P(EditKeyTest, EditsTheText) {
  const EditCase& c = GetParam();
  std::string text = c.start;
  // The cases list the editing keys alone; the Enter that accepts the text is added here.
  EXPECT_TRUE(edit(text, c.keys + std::vector{key(KeyKind::Enter)}, c.width));
  EXPECT_EQ(text, c.result);
}

const auto LEFT = key(KeyKind::Left);
const auto RIGHT = key(KeyKind::Right);
const auto HOME = key(KeyKind::Home);
const auto END = key(KeyKind::End);
const auto BACKSPACE = key(KeyKind::Backspace);
const auto DEL = key(KeyKind::Delete);
const auto INSERT = key(KeyKind::Insert);

// The cursor starts behind the text. With a width of 4, "abcd" refuses an inserted X but takes an
// overwriting one, as that does not lengthen it. A click at column 12 is offset 2 in a field that
// starts at column 10, so X goes between b and c.
INSTANTIATE_TEST_SUITE_P(
    Editing, EditKeyTest,
    ::testing::Values(
        EditCase{"TypingAppendsAtTheEnd", "*.*", typed("X"), "*.*X"},
        EditCase{"BackspaceAtTheEnd", "*.TXT", {BACKSPACE, BACKSPACE, BACKSPACE}, "*."},
        EditCase{"BackspaceAtTheStartDoesNothing", "abc", {HOME, BACKSPACE}, "abc"},
        EditCase{"DeleteAtTheCursor", "abc", {HOME, RIGHT, DEL}, "ac"},
        EditCase{"DeleteAtTheEndDoesNothing", "abc", {DEL}, "abc"},
        EditCase{"InsertInTheMiddle", "ac", std::vector{LEFT} + typed("b"), "abc"},
        EditCase{"LeftStopsAtTheStart", "bc", std::vector{LEFT, LEFT, LEFT} + typed("a"), "abc"},
        EditCase{"RightStopsAtTheEnd", "ab", std::vector{HOME, RIGHT, RIGHT, RIGHT} + typed("c"), "abc"},
        EditCase{"HomeAndEnd", "b", std::vector{HOME} + typed("a") + std::vector{END} + typed("c"), "abc"},
        EditCase{"InsertKeyTurnsToOverwrite", "abc", std::vector{HOME, INSERT} + typed("XY"), "XYc"},
        EditCase{"OverwritePastTheEndAppends", "ab", std::vector{HOME, INSERT} + typed("WXYZ"), "WXYZ"},
        EditCase{"InsertKeyTwiceInsertsAgain", "abc", std::vector{HOME, INSERT, INSERT} + typed("X"), "Xabc"},
        EditCase{"FullFieldTakesNoInsert", "abcd", std::vector{HOME} + typed("X"), "abcd", 4},
        EditCase{"FullFieldStillOverwrites", "abcd", std::vector{HOME, INSERT} + typed("X"), "Xbcd", 4},
        EditCase{"LongerStartIsCutToTheWidth", "abcdefgh", {}, "abcd", 4},
        EditCase{"ControlCharactersAreIgnored", "a", {ch(1), ch(3), ch(26)}, "a"},
        EditCase{"CodePage437CharactersAreTaken", "", typed("\x82\xFB"), "\x82\xFB"},
        EditCase{"ClickPlacesTheCursor", "abcdef", std::vector{left_click(12, 17)} + typed("X"), "abXcdef"},
        EditCase{"ClickPastTheTextGoesToItsEnd", "ab", std::vector{left_click(30, 17), HOME, END} + typed("c"), "abc"}),
    [](const ::testing::TestParamInfo<EditCase>& param_info) { return param_info.param.name; });

TEST_F(EditFieldTest, PromptAndFieldShowWhereAskedWithTheCursorInTheField) {
  std::string text = "*.*";
  // The dots show which cells the field writes: a cell it leaves alone keeps its dot.
  kit::screen().put_text(1, 17, std::string(80, '.'), 0x07);
  edit(text, {key(KeyKind::Home), key(KeyKind::Esc)});
  // The first copy was taken when the first key was asked for, the second after Home had been
  // handled.
  const kit::Screen& first = input_->seen[0];
  // row_text counts from 0 and at from 1, so offset 2 is column 3.
  EXPECT_EQ(std::string(first.row_text(17).substr(2, 7)), "Mask : ");
  EXPECT_EQ(std::string(first.row_text(17).substr(9, 3)), "*.*");
  // The 64 columns less the 3 characters of the text are blanked.
  EXPECT_EQ(std::string(first.row_text(17).substr(12, 61)), std::string(61, ' '));
  EXPECT_EQ(first.at(74, 17).ch, '.');  // the field ends after 64 columns
  EXPECT_EQ(first.at(10, 17).attribute, 0x70);
  EXPECT_EQ(first.at(73, 17).attribute, 0x70);
  EXPECT_TRUE(first.cursor_visible);
  EXPECT_EQ(first.cursor_column, 13);  // after the text
  EXPECT_EQ(first.cursor_row, 17);
  EXPECT_EQ(input_->seen[1].cursor_column, 10);  // Home
  // The cursor is hidden again once the editing is over, here after an Esc.
  EXPECT_FALSE(kit::screen().cursor_visible);
}

TEST_F(EditFieldTest, CursorOfAFullFieldStaysOnItsLastCell) {
  std::string text(64, 'm');
  edit(text, {key(KeyKind::Esc)});
  // Behind 64 characters the cursor would stand at column 74, outside the field, so it is held at
  // column 73.
  EXPECT_EQ(input_->seen[0].cursor_column, 73);
}

}  // namespace
