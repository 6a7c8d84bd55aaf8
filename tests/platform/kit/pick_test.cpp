/*
 * Tests choosing an item from a list, both in a window the test opens itself (pick_in_window,
 * fill_pick_window) and through menu_pick, which opens and removes its own. Events are played back
 * by a RecordingInput, and its copies of the screen show what was drawn before each key. The
 * highlighted item and the first shown item go in and out by reference, while pick_selected tells
 * whether the last pick ended in a selection. Mouse, letter search and scroll bar are switched on
 * through pick_settings, which the base fixture resets before each test, so a test sets them
 * before it picks.
 */
#include "platform/kit/pick.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "tests/platform/kit/kit_fixture.h"

namespace {

using kit::KeyKind;
using kit_test::cells;
using kit_test::ch;
using kit_test::ctrl;
using kit_test::key;
using kit_test::left_click;
using kit_test::RecordingInput;
using kit_test::right_click;
using kit_test::typed;

// By position, the first colour is for plain items, the fourth for the highlight, the fifth for
// alternate items and the sixth for a highlighted alternate item. The tests find the highlight by
// its 0x70, so no other entry may have that value.
const kit::Colours COLOURS{0x07, 0x07, 0x0F, 0x70, 0x0F, 0x78};

std::vector<kit::InputEvent> operator+(std::vector<kit::InputEvent> a, const std::vector<kit::InputEvent>& b) {
  a.insert(a.end(), b.begin(), b.end());
  return a;
}

// A pick window at (10, 3)-(40, 9): inner area columns 11..39, rows 4..8,
// five rows for the items.
class PickTest : public kit_test::KitTest {
 protected:
  static constexpr int INNER_TOP = 4;
  static constexpr int ROWS = 5;

  void open_window() {
    window_ = kit::make_window(10, 3, 40, 9, kit::WindowStyle{true, true, true, 0x07, 0x07, 0x0F}, "Pick");
    ASSERT_TRUE(kit::show_window(window_));
  }
  // The window has to go before the base class clears the window stack: the base releases what it
  // finds there, and in the other order a shown window would be released twice. window_ is still
  // null here if a test opened none.
  void TearDown() override {
    kit::release_window(window_);
    KitTest::TearDown();
  }
  // Runs pick_in_window over items with the events and returns what it saw.
  RecordingInput& pick(const std::vector<std::string>& items, std::vector<kit::InputEvent> events) {
    // The window is opened by the first call and kept, so a test can pick several times in it.
    // Each call replaces the recording, which ends the life of the one an earlier call returned by
    // reference.
    if (window_ == nullptr) open_window();
    recording_ = std::make_unique<RecordingInput>(std::move(events));
    kit::set_input(recording_.get());
    // Items are counted from 1. With at, a request for an item outside the list throws instead of
    // reading past the end.
    const kit::ItemText text = [items](int item) { return items.at(static_cast<std::size_t>(item - 1)); };
    // The result is true after Esc too; whether an item was selected comes from pick_selected.
    // choice and first_shown keep their values for the next call.
    EXPECT_TRUE(kit::pick_in_window(window_, text, static_cast<int>(items.size()), COLOURS, choice, first_shown));
    return *recording_;
  }
  // The item whose row shows in the highlight colour on a screen.
  static int highlighted_row(const kit::Screen& screen) {
    // Looks at the first inner column of each item row; 0 means that no row has the highlight. A
    // highlighted alternate item has another colour and is not found.
    for (int row = INNER_TOP; row < INNER_TOP + ROWS; ++row) {
      if (screen.at(11, row).attribute == 0x70) return row;
    }
    return 0;
  }

  kit::Window* window_ = nullptr;
  std::unique_ptr<RecordingInput> recording_;
  std::uint16_t choice = 1;
  int first_shown = 1;
};

std::vector<std::string> numbered(int count) {
  std::vector<std::string> items;
  // Adding 100 and cutting off the first digit pads to two digits: 7 becomes "107" and then "07",
  // 10 becomes "110" and then "10".
  for (int i = 1; i <= count; ++i) items.push_back("Item " + std::to_string(100 + i).substr(1));
  return items;
}

// choice and first_shown are the values expected at the end. selected is both an expectation and
// the choice of the closing key, Enter for true and Esc for false.
struct KeyCase {
  std::string name;
  std::uint16_t start;
  std::vector<kit::InputEvent> keys;
  std::uint16_t choice;
  int first_shown;
  bool selected;
};

void PrintTo(const KeyCase& c, std::ostream* os) { *os << c.name; }

class PickKeyTest : public PickTest, public ::testing::WithParamInterface<KeyCase> {};

TEST_P(PickKeyTest, KeysMoveTheHighlightOverTenItemsInFiveRows) {
  const KeyCase& c = GetParam();
  choice = c.start;
  std::vector<kit::InputEvent> keys = c.keys;
  keys.push_back(key(c.selected ? KeyKind::Enter : KeyKind::Esc));
  pick(numbered(10), keys);
  EXPECT_EQ(choice, c.choice);
  EXPECT_EQ(first_shown, c.first_shown);
  EXPECT_EQ(kit::pick_selected(), c.selected);
  // The pick ended on the closing key and asked for nothing after it.
  EXPECT_EQ(recording_->calls_after_end, 0);
}

// With ten items in five rows the first shown item is at most 6. Starting on item 7 shows items 3
// to 7, so first_shown is 3. Page Down from item 2 goes to 7, but first_shown stops at 6 so that
// no row is left empty. Ctrl-Q is a prefix: R after it goes to the first item and C, in either
// case, to the last; a key without such a meaning then acts as if typed alone.
INSTANTIATE_TEST_SUITE_P(
    Keys, PickKeyTest,
    ::testing::Values(
        KeyCase{"DownTwice", 1, {key(KeyKind::Down), key(KeyKind::Down)}, 3, 1, true},
        KeyCase{"CtrlXCtrlZ", 1, {ctrl('X'), ctrl('Z')}, 3, 1, true},
        KeyCase{"UpCtrlECtrlW", 6, {key(KeyKind::Up), ctrl('E'), ctrl('W')}, 3, 2, false},
        KeyCase{"UpAtTheTopStays", 1, {key(KeyKind::Up)}, 1, 1, false},
        KeyCase{"DownAtTheBottomStays", 10, {key(KeyKind::Down)}, 10, 6, false},
        KeyCase{"DownScrollsOneRow", 5, {key(KeyKind::Down)}, 6, 2, true},
        KeyCase{"PageDown", 1, {key(KeyKind::PageDown)}, 6, 6, true},
        KeyCase{"CtrlCIsPageDown", 2, {ctrl('C')}, 7, 6, true},
        KeyCase{"PageDownAtTheEnd", 8, {key(KeyKind::PageDown)}, 10, 6, true},
        KeyCase{"PageUp", 10, {key(KeyKind::PageUp)}, 5, 1, true},
        KeyCase{"CtrlRIsPageUp", 9, {ctrl('R')}, 4, 1, true},
        KeyCase{"Home", 7, {key(KeyKind::Home)}, 1, 1, true},
        KeyCase{"End", 2, {key(KeyKind::End)}, 10, 6, true},
        KeyCase{"CtrlQR", 7, {ctrl('Q'), ch('R')}, 1, 1, true},
        KeyCase{"CtrlQc", 2, {ctrl('Q'), ch('c')}, 10, 6, true},
        KeyCase{"CtrlQThenAnotherKeyCountsAlone", 2, {ctrl('Q'), key(KeyKind::Down)}, 3, 1, true},
        KeyCase{"StartOnCurrentChoice", 7, {}, 7, 3, true},
        KeyCase{"StartZeroIsItemOne", 0, {}, 1, 1, true},
        KeyCase{"StartAboveCountIsItemOne", 11, {}, 1, 1, true},
        KeyCase{"EscKeepsTheHighlightInCurrentChoice", 1, {key(KeyKind::Down)}, 2, 1, false},
        KeyCase{"LettersWithoutSearchDoNothing", 1, typed("Item 07"), 1, 1, true}),
    [](const ::testing::TestParamInfo<KeyCase>& param_info) { return param_info.param.name; });

TEST_F(PickTest, HighlightIsColourFourAndOthersColourOnePaddedToTheInnerWidth) {
  choice = 2;
  RecordingInput& seen = pick({"One", "Two", "A name longer than the twenty-nine columns"}, {key(KeyKind::Enter)});
  const kit::Screen& screen = seen.seen.front();
  // Offset 10 is column 11; the 29 characters are the inner width between the frames.
  const auto text = [&](int row) { return std::string(screen.row_text(row).substr(10, 29)); };
  EXPECT_EQ(text(4), "One" + std::string(26, ' '));
  EXPECT_EQ(text(5), "Two" + std::string(26, ' '));
  // Exactly 29 characters fit; the rest of the name is cut.
  EXPECT_EQ(text(6), "A name longer than the twenty");
  // A row below the last item is blanked as well.
  EXPECT_EQ(text(7), std::string(29, ' '));
  for (int column = 11; column <= 39; ++column) {
    EXPECT_EQ(screen.at(column, 4).attribute, 0x07);
    EXPECT_EQ(screen.at(column, 5).attribute, 0x70);
  }
  EXPECT_EQ(screen.at(40, 6).ch, 0xB3);  // the frame is not written over
}

TEST_F(PickTest, AlternateItemsUseColoursFiveAndSix) {
  open_window();
  auto input = std::make_unique<RecordingInput>(std::vector<kit::InputEvent>{key(KeyKind::Enter)});
  kit::set_input(input.get());
  const kit::ItemText text = [](int item) { return "ITEM" + std::to_string(item); };
  const kit::ItemIsAlternate directory = [](int item) { return item <= 2; };
  // Item 2 is both alternate and highlighted, so one screen shows the plain, the alternate and the
  // combined colour.
  choice = 2;
  ASSERT_TRUE(kit::pick_in_window(window_, text, 4, COLOURS, choice, first_shown, directory));
  const kit::Screen& screen = input->seen.front();
  EXPECT_EQ(screen.at(11, 4).attribute, 0x0F);  // alternate
  EXPECT_EQ(screen.at(11, 5).attribute, 0x78);  // alternate, highlighted
  EXPECT_EQ(screen.at(11, 6).attribute, 0x07);
}

TEST_F(PickTest, ThePickShowsEveryMoveBeforeTheNextKey) {
  RecordingInput& seen = pick(numbered(10), {key(KeyKind::Down), key(KeyKind::End), key(KeyKind::Home), key(KeyKind::Esc)});
  ASSERT_EQ(seen.seen.size(), 4u);
  // Screen n shows the effect of the first n events, so the first one is the state before any key
  // and the last one the state before Esc.
  EXPECT_EQ(highlighted_row(seen.seen[0]), 4);
  EXPECT_EQ(highlighted_row(seen.seen[1]), 5);
  EXPECT_EQ(highlighted_row(seen.seen[2]), 8);
  EXPECT_EQ(std::string(seen.seen[2].row_text(8).substr(10, 7)), "Item 10");
  EXPECT_EQ(std::string(seen.seen[2].row_text(4).substr(10, 7)), "Item 06");
  EXPECT_EQ(highlighted_row(seen.seen[3]), 4);
  EXPECT_EQ(std::string(seen.seen[3].row_text(4).substr(10, 7)), "Item 01");
}

TEST_F(PickTest, FillDrawsWithoutWaitingAndScrollsToTheChoice) {
  open_window();
  RecordingInput never({});
  kit::set_input(&never);
  const std::vector<std::string> items = numbered(10);
  first_shown = 1;
  kit::fill_pick_window(window_, [&](int item) { return items[static_cast<std::size_t>(item - 1)]; }, 10, COLOURS,
                        9, first_shown);
  EXPECT_TRUE(never.seen.empty());
  // The list scrolls just far enough: with five rows, item 9 comes onto the last one when item 5
  // is the first.
  EXPECT_EQ(first_shown, 5);
  EXPECT_EQ(cells(4, 11, 17), "Item 05");
  EXPECT_EQ(highlighted_row(kit::screen()), 8);
}

TEST_F(PickTest, PickOnANotShownWindowFails) {
  kit::Window* hidden = kit::make_window(1, 1, 20, 10, kit::WindowStyle{}, "");
  const kit::ItemText text = [](int) { return std::string("x"); };
  EXPECT_FALSE(kit::pick_in_window(hidden, text, 1, COLOURS, choice, first_shown));
  EXPECT_FALSE(kit::pick_selected());
  // A window that was never shown is not on the window stack, so the base TearDown would not
  // release it.
  kit::release_window(hidden);
}

// Letter search.

const std::vector<std::string> FRUIT = {"  apple", "Banana", "berry", "Cherry", "blueberry", "Avocado"};

struct SearchCase {
  std::string name;
  std::uint16_t start;
  std::vector<kit::InputEvent> keys;
  std::uint16_t choice;
};

void PrintTo(const SearchCase& c, std::ostream* os) { *os << c.name; }

class LetterSearchTest : public PickTest, public ::testing::WithParamInterface<SearchCase> {};

// The search starts at the highlighted item itself and wraps at the end. With "ap" from item 4, a
// moves to Avocado (6), then p makes the search go round to apple (1). With "bxc", b moves to
// Banana, bx matches nothing and is dropped, and c alone finds Cherry (4); had the text been kept,
// the highlight would have stayed on Banana.
TEST_P(LetterSearchTest, TypedLettersMoveTheHighlight) {
  const SearchCase& c = GetParam();
  kit::pick_settings().letter_search = true;
  choice = c.start;
  pick(FRUIT, c.keys + std::vector<kit::InputEvent>{key(KeyKind::Enter)});
  EXPECT_EQ(choice, c.choice);
  EXPECT_TRUE(kit::pick_selected());
}

INSTANTIATE_TEST_SUITE_P(
    Search, LetterSearchTest,
    ::testing::Values(SearchCase{"IgnoresCase", 1, typed("b"), 2},
                      SearchCase{"LongerTextMovesOn", 1, typed("be"), 3},
                      SearchCase{"ThirdMatch", 1, typed("BL"), 5},
                      SearchCase{"LeadingBlanksIgnored", 4, typed("ap"), 1},
                      SearchCase{"FromTheHighlightOnward", 4, typed("a"), 6},
                      SearchCase{"HighlightedItemItselfMatches", 3, typed("b"), 3},
                      SearchCase{"WrapsToTheTop", 5, typed("c"), 4},
                      SearchCase{"NoMatchDropsTheText", 1, typed("bxc"), 4},
                      SearchCase{"OtherKeyDropsTheText", 1, typed("b") + std::vector{key(KeyKind::Right)} + typed("c"), 4},
                      SearchCase{"CtrlKeysStillMove", 1, typed("c") + std::vector{ctrl('X')}, 5}),
    [](const ::testing::TestParamInfo<SearchCase>& param_info) { return param_info.param.name; });

TEST_F(PickTest, SearchTextShowsInTheBottomFrameLineUntilDropped) {
  kit::pick_settings().letter_search = true;
  RecordingInput& seen = pick(FRUIT, typed("be") + std::vector{key(KeyKind::Down), key(KeyKind::Esc)});
  ASSERT_EQ(seen.seen.size(), 4u);
  // This screen was seen after b and e. The literal is cut after \xD4 because b and e are hex
  // digits and would join the escape.
  EXPECT_EQ(std::string(seen.seen[2].row_text(9).substr(9, 4)), "\xD4" "be\xCD");
  EXPECT_EQ(seen.seen[2].at(11, 9).attribute, 0x0F);
  // Down dropped the text, and the whole line from corner to corner, 31 cells, is plain frame
  // again.
  EXPECT_EQ(std::string(seen.seen[3].row_text(9).substr(9, 31)), "\xD4" + std::string(29, '\xCD') + "\xBE");
  EXPECT_EQ(seen.seen[3].at(11, 9).attribute, 0x07);
}

TEST_F(PickTest, SearchTakesAtMostSixteenCharacters) {
  kit::pick_settings().letter_search = true;
  const std::string sixteen(16, 'a');
  // Sixteen letters lead to item 2. Were the seventeenth taken too, the text would no longer fit
  // that item and would move on to item 3.
  pick({"b", sixteen + "z", sixteen + "a"}, typed(sixteen + "a") + std::vector{key(KeyKind::Enter)});
  EXPECT_EQ(choice, 2);
}

TEST_F(PickTest, SearchFoldsCodePage437Letters) {
  kit::pick_settings().letter_search = true;
  pick({"zero", "\x82t\x82", "eins"}, typed("E") + std::vector{key(KeyKind::Enter)});
  // 0x82 is an accented e in code page 437 and counts as E, so item 2 is found before the plain
  // "eins".
  EXPECT_EQ(choice, 2);
}

// menu_pick.

class MenuPickTest : public kit_test::KitTest {
 protected:
  // menu_pick makes its own window from these corners, so this fixture has none to open. The
  // result tells whether the menu could run, not whether an item was selected.
  bool run(int count, int x1, int y1, int x2, int y2, std::vector<kit::InputEvent> events) {
    input_ = std::make_unique<RecordingInput>(std::move(events));
    kit::set_input(input_.get());
    const kit::ItemText text = [](int item) { return "Menu item " + std::to_string(item); };
    return kit::menu_pick(text, count, x1, y1, x2, y2, true, COLOURS, "QXMenu v1.1", choice);
  }
  std::unique_ptr<RecordingInput> input_;
  std::uint16_t choice = 0;
};

// The expected bottom is the top row plus the item count plus 1 for the frame, but never below y2.
// From row 10, 4 items give 15, while 9 items would need row 20 and stay at 16.
struct ShrinkCase {
  int count, y2;
  int bottom;  // the window's bottom row as shown
};

void PrintTo(const ShrinkCase& c, std::ostream* os) { *os << c.count << " items, bottom " << c.y2; }

class MenuShrinkTest : public MenuPickTest, public ::testing::WithParamInterface<ShrinkCase> {};

TEST_P(MenuShrinkTest, BottomRowComesUpToTheItemCount) {
  const ShrinkCase& c = GetParam();
  // The pattern makes both checks possible: that rows under the shortened window were not drawn
  // on, and that all cells come back once the menu has gone.
  fill_pattern();
  const kit::Screen before = kit::screen();
  ASSERT_TRUE(run(c.count, 25, 10, 55, c.y2, {key(KeyKind::Enter)}));
  const kit::Screen& shown = input_->seen.front();
  EXPECT_EQ(shown.at(25, 10).ch, 0xD5);
  EXPECT_EQ(shown.at(25, c.bottom).ch, 0xD4);
  EXPECT_EQ(shown.at(55, c.bottom).ch, 0xBE);
  // Runs no turn when the window kept its full height.
  for (int row = c.bottom + 1; row <= c.y2; ++row) {
    EXPECT_EQ(shown.at(30, row).ch, before.at(30, row).ch) << "row " << row;
  }
  // The menu erased and released its window.
  EXPECT_TRUE(same_cells(kit::screen(), before));
  EXPECT_EQ(kit::current_window(), nullptr);
}

INSTANTIATE_TEST_SUITE_P(Sizes, MenuShrinkTest,
                         ::testing::Values(ShrinkCase{4, 16, 15}, ShrinkCase{2, 14, 13}, ShrinkCase{5, 16, 16},
                                           ShrinkCase{9, 16, 16}, ShrinkCase{1, 16, 12}));

TEST_F(MenuPickTest, MainMenuLooksAsExpected) {
  ASSERT_TRUE(run(4, 25, 10, 55, 16, {key(KeyKind::Enter)}));
  const kit::Screen& shown = input_->seen.front();
  // The title is centred: 29 inner columns less 11 characters leave 18, so 9 cells go before it
  // and it starts at column 35.
  EXPECT_EQ(std::string(shown.row_text(10).substr(34, 11)), "QXMenu v1.1");
  EXPECT_EQ(shown.at(35, 10).attribute, 0x0F);
  EXPECT_EQ(std::string(shown.row_text(11).substr(25, 11)), "Menu item 1");
  EXPECT_EQ(std::string(shown.row_text(14).substr(25, 11)), "Menu item 4");
  EXPECT_EQ(shown.at(26, 11).attribute, 0x70);
  // The highlight reaches from the first to the last inner column, not just over the text.
  EXPECT_EQ(shown.at(54, 11).attribute, 0x70);
  EXPECT_EQ(shown.at(26, 12).attribute, 0x07);
}

// Item n stands on row 10 + n. The starts 0, 5 and 23 name none of the four items, so the
// highlight begins on item 1, row 11. After Esc the choice still holds the item last highlighted,
// as with start 5, where Down leaves 2.
struct ChoiceCase {
  std::uint16_t start;
  std::vector<kit::InputEvent> keys;
  int highlighted_row;  // at the first key
  std::uint16_t after;
  bool selected;
};

void PrintTo(const ChoiceCase& c, std::ostream* os) { *os << "start " << c.start; }

class MenuChoiceTest : public MenuPickTest, public ::testing::WithParamInterface<ChoiceCase> {};

TEST_P(MenuChoiceTest, HighlightStartsOnCurrentChoiceAndLeavesItThere) {
  const ChoiceCase& c = GetParam();
  choice = c.start;
  ASSERT_TRUE(run(4, 25, 10, 55, 16, c.keys));
  EXPECT_EQ(input_->seen.front().at(26, c.highlighted_row).attribute, 0x70);
  EXPECT_EQ(choice, c.after);
  EXPECT_EQ(kit::pick_selected(), c.selected);
}

INSTANTIATE_TEST_SUITE_P(Choices, MenuChoiceTest,
                         ::testing::Values(ChoiceCase{0, {key(KeyKind::Enter)}, 11, 1, true},
                                           ChoiceCase{2, {key(KeyKind::Enter)}, 12, 2, true},
                                           ChoiceCase{4, {key(KeyKind::Esc)}, 14, 4, false},
                                           ChoiceCase{5, {key(KeyKind::Down), key(KeyKind::Esc)}, 11, 2, false},
                                           ChoiceCase{23, {key(KeyKind::Enter)}, 11, 1, true}));

TEST_F(MenuPickTest, MenuThatCannotHaveItsWindowFails) {
  // Column 90 is beyond the 80 columns of the screen. The failure comes before a key is asked for.
  EXPECT_FALSE(run(2, 70, 10, 90, 14, {}));
  EXPECT_TRUE(input_->seen.empty());
}

// The mouse.

TEST_F(PickTest, ClickMovesTheHighlightAndAClickOnItSelects) {
  kit::pick_settings().mouse = true;
  // Row 6 holds item 3. The first click moves the highlight there and the second selects it, so no
  // Enter is needed.
  pick(numbered(10), {left_click(20, 6), left_click(20, 6)});
  EXPECT_EQ(choice, 3);
  EXPECT_TRUE(kit::pick_selected());
}

TEST_F(PickTest, ClicksOutsideTheItemsAreIgnored) {
  kit::pick_settings().mouse = true;
  // In turn: the empty row under the third item, left of the frame, right of the frame, and the
  // top frame line. The last click is on item 1, still highlighted, and so selects it; had a click
  // on row 5 counted, the highlight would have been on item 2.
  pick({"one", "two", "three"},
       {left_click(20, 7), left_click(9, 5), left_click(41, 5), left_click(20, 3), left_click(20, 4)});
  EXPECT_EQ(choice, 1);
  EXPECT_TRUE(kit::pick_selected());
}

TEST_F(PickTest, ClickCountsFromTheFirstShownItem) {
  kit::pick_settings().mouse = true;
  choice = 10;
  // Starting on item 10 shows items 6 to 10, so the top row stands for item 6.
  pick(numbered(10), {left_click(30, 4), key(KeyKind::Enter)});
  EXPECT_EQ(choice, 6);
}

TEST_F(PickTest, RightButtonIsEsc) {
  kit::pick_settings().mouse = true;
  // The right click ends the pick, so the Enter behind it is never used; the highlight stays where
  // Down left it.
  pick(numbered(10), {key(KeyKind::Down), right_click(20, 6), key(KeyKind::Enter)});
  EXPECT_EQ(choice, 2);
  EXPECT_FALSE(kit::pick_selected());
}

TEST_F(PickTest, WithoutMouseSupportButtonsAreIgnored) {
  // The mouse setting is left as the base fixture reset it. Had the clicks counted, item 3 would
  // have been chosen.
  pick(numbered(10), {left_click(20, 6), left_click(20, 6), right_click(20, 6), key(KeyKind::Enter)});
  EXPECT_EQ(choice, 1);
  EXPECT_TRUE(kit::pick_selected());
}

// The scroll bar in the right frame: arrows on the first and last inner row,
// the track between them with the thumb where the highlight is.
std::string bar(const kit::Screen& screen) {
  std::string column;
  for (int row = 4; row <= 8; ++row) column += static_cast<char>(screen.at(40, row).ch);
  return column;
}

TEST_F(PickTest, ScrollBarShowsWhenItemsDoNotFitAndTheMouseIsOn) {
  kit::pick_settings().mouse = true;
  kit::pick_settings().scroll_bar = true;
  RecordingInput& seen = pick(numbered(10), {key(KeyKind::Down), key(KeyKind::End), key(KeyKind::Esc)});
  // Of the five rows two are arrows and three are track. Item 1 puts the thumb on the first track
  // cell, item 10 on the last.
  EXPECT_EQ(bar(seen.seen[0]), "\x1E\xDB\xB0\xB0\x1F");
  EXPECT_EQ(bar(seen.seen[2]), "\x1E\xB0\xB0\xDB\x1F");
}

// Each case takes away one of the three conditions for the bar: more items than rows, the mouse,
// the bar setting. Five items just fill the five rows, so they need none.
struct BarCase {
  std::string name;
  bool mouse, scroll_bar;
  int count;
};

void PrintTo(const BarCase& c, std::ostream* os) { *os << c.name; }

class NoScrollBarTest : public PickTest, public ::testing::WithParamInterface<BarCase> {};

TEST_P(NoScrollBarTest, RightFrameStaysPlain) {
  const BarCase& c = GetParam();
  kit::pick_settings().mouse = c.mouse;
  kit::pick_settings().scroll_bar = c.scroll_bar;
  RecordingInput& seen = pick(numbered(c.count), {key(KeyKind::Esc)});
  EXPECT_EQ(bar(seen.seen[0]), std::string(5, '\xB3'));
}

INSTANTIATE_TEST_SUITE_P(Settings, NoScrollBarTest,
                         ::testing::Values(BarCase{"ItemsFit", true, true, 5}, BarCase{"NoMouse", false, true, 10},
                                           BarCase{"BarOff", true, false, 10}),
                         [](const ::testing::TestParamInfo<BarCase>& param_info) { return param_info.param.name; });

TEST_F(PickTest, ClicksOnTheScrollBarMoveTheHighlight) {
  kit::pick_settings().mouse = true;
  kit::pick_settings().scroll_bar = true;
  // Row 8 is the lower arrow and moves one item a click: 1, 2, 3.
  pick(numbered(10), {left_click(40, 8), left_click(40, 8), key(KeyKind::Enter)});
  EXPECT_EQ(choice, 3);
  // The choice of 3 carries over into this pick. A click on the last track cell, row 7, jumps to
  // the last item.
  pick(numbered(10), {left_click(40, 7), key(KeyKind::Enter)});
  EXPECT_EQ(choice, 10);
  // The upper arrow goes from 10 to 9, then the first track cell jumps to item 1.
  pick(numbered(10), {left_click(40, 4), left_click(40, 5), key(KeyKind::Enter)});
  EXPECT_EQ(choice, 1);
}

}  // namespace
