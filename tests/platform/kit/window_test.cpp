/*
 * Draws text windows on an in-memory screen and compares its cells, so characters, attributes and
 * cursor can be checked directly. Kit calls count columns and rows from 1, while the cells array
 * counts from 0, so column 10 of row 5 is cells[4][9]. Windows form a stack: open puts a new one
 * on top, window_output writes to the top one, and close_top takes it off and frees it. Many tests
 * copy the screen first and expect the same cells back once the windows are gone.
 */
#include "platform/kit/window.h"

#include <gtest/gtest.h>

#include "platform/kit/screen.h"
#include "tests/platform/kit/kit_fixture.h"

namespace {

using kit_test::cells;
using kit_test::KitTest;

constexpr unsigned char TOP_LEFT = 0xD5, TOP_RIGHT = 0xB8, BOTTOM_LEFT = 0xD4, BOTTOM_RIGHT = 0xBE;
constexpr unsigned char HORIZONTAL = 0xCD, VERTICAL = 0xB3;

// The third flag is fixed at false here; the activation test, which wants it true, builds its own
// WindowStyle.
kit::WindowStyle style(bool framed = true, bool clear = true, unsigned char window = 0x07,
                       unsigned char frame = 0x07, unsigned char header = 0x07) {
  return kit::WindowStyle{framed, clear, false, window, frame, header};
}

class WindowTest : public KitTest {
 protected:
  // Makes a window and shows it on top of the stack. It uses EXPECT because ASSERT cannot be used
  // in a function that returns a value, so the test runs on after a failure. The window is still
  // shown on return; taking it off and releasing it is left to the test.
  kit::Window* open(int x1, int y1, int x2, int y2, const kit::WindowStyle& s = style(),
                    std::string_view header = "") {
    kit::Window* window = kit::make_window(x1, y1, x2, y2, s, header);
    EXPECT_NE(window, nullptr);
    EXPECT_TRUE(kit::show_window(window));
    return window;
  }
  // Erasing hands back the window that was on top without freeing it, so the result goes straight
  // on to release_window.
  static void close_top() { kit::release_window(kit::erase_top_window()); }
};

TEST_F(WindowTest, ShowDrawsFrameAndClearedInnerAreaAndEraseRestoresWhatLayBeneath) {
  fill_pattern();
  // This is a copy and keeps the old cells, while s below is a reference and follows the live
  // screen.
  const kit::Screen before = kit::screen();
  kit::Window* window = open(10, 5, 30, 12, style(true, true, 0x1E, 0x2F, 0x3F));
  const kit::Screen& s = kit::screen();

  EXPECT_EQ(s.cells[4][9].ch, TOP_LEFT);
  EXPECT_EQ(s.cells[4][29].ch, TOP_RIGHT);
  EXPECT_EQ(s.cells[11][9].ch, BOTTOM_LEFT);
  EXPECT_EQ(s.cells[11][29].ch, BOTTOM_RIGHT);
  // Between the corners at 10,5 and 30,12 lie columns 11 to 29 and rows 6 to 11, so an inner row
  // is 19 cells wide.
  for (int column = 11; column <= 29; ++column) {
    EXPECT_EQ(s.cells[4][column - 1].ch, HORIZONTAL);
    EXPECT_EQ(s.cells[11][column - 1].ch, HORIZONTAL);
  }
  for (int row = 6; row <= 11; ++row) {
    EXPECT_EQ(s.cells[row - 1][9].ch, VERTICAL);
    EXPECT_EQ(s.cells[row - 1][29].ch, VERTICAL);
    EXPECT_EQ(s.cells[row - 1][9].attribute, 0x2F);
    EXPECT_EQ(cells(row, 11, 29), std::string(19, ' '));
    for (int column = 11; column <= 29; ++column) EXPECT_EQ(s.cells[row - 1][column - 1].attribute, 0x1E);
  }
  // Nothing outside the corners changed.
  EXPECT_EQ(s.cells[4][8].ch, before.cells[4][8].ch);
  // Index 12 is row 13, the first row below the window, just as index 8 above is column 9, the
  // last one to its left.
  EXPECT_EQ(s.cells[12][15].ch, before.cells[12][15].ch);
  EXPECT_EQ(kit::inner_area(window).left, 11);
  EXPECT_EQ(kit::inner_area(window).bottom, 11);

  // The erased window still belongs to the test, which releases it at the end. The next erase
  // finds the stack empty and gives nullptr.
  EXPECT_EQ(kit::erase_top_window(), window);
  EXPECT_TRUE(same_cells(kit::screen(), before));
  EXPECT_EQ(kit::erase_top_window(), nullptr);
  kit::release_window(window);
}

TEST_F(WindowTest, WindowThatIsNotClearedKeepsWhatTheScreenShowedInside) {
  fill_pattern();
  const kit::Screen before = kit::screen();
  open(10, 5, 30, 12, style(true, false));
  // substr counts from 0, so 19 characters from index 10 are columns 11 to 29, the inner part of
  // the row.
  EXPECT_EQ(cells(7, 11, 29), std::string(before.row_text(7).substr(10, 19)));
  close_top();
}

TEST_F(WindowTest, OverlappingWindowsComeOffInTurn) {
  fill_pattern();
  const kit::Screen original = kit::screen();
  open(5, 3, 40, 15);
  kit::window_output("first window");
  // Taken after the output, so closing the second window has to bring back the first one's text as
  // well as its frame.
  const kit::Screen with_first = kit::screen();
  open(20, 10, 60, 20);
  kit::window_output("second window");
  EXPECT_EQ(cells(11, 21, 33), "second window");

  close_top();
  EXPECT_TRUE(same_cells(kit::screen(), with_first));
  close_top();
  EXPECT_TRUE(same_cells(kit::screen(), original));
}

// The corner columns and header that go in, then the screen column and text expected. A header
// that fits starts at x1 + (width - length) / 2: columns 25 to 55 are 31 wide, so 11 characters
// start at 25 + 20 / 2 = 35.
struct HeaderCase {
  int x1, x2;
  std::string header;
  int start;
  std::string shown;
};

// GoogleTest finds this overload by argument-dependent lookup and uses it to name the case in its
// messages.
void PrintTo(const HeaderCase& c, std::ostream* os) { *os << c.x1 << ".." << c.x2 << " \"" << c.header << "\""; }

class HeaderTest : public WindowTest, public ::testing::WithParamInterface<HeaderCase> {};

TEST_P(HeaderTest, HeaderIsCentredInTheTopFrameLineAndCutToTheInnerWidth) {
  const HeaderCase& c = GetParam();
  open(c.x1, 2, c.x2, 8, style(true, true, 0x07, 0x07, 0x0F), c.header);
  const kit::Screen& s = kit::screen();
  EXPECT_EQ(cells(2, c.start, c.start + static_cast<int>(c.shown.size()) - 1), c.shown);
  EXPECT_EQ(s.cells[1][c.start - 1].attribute, 0x0F);
  // A header that fills the inner width touches both corners. With columns 10 to 19 it starts at
  // 11, so the cell before it is the left corner; it ends at 18, so the cell after it is the right
  // corner.
  EXPECT_EQ(s.cells[1][c.start - 2].ch, c.start - 1 == c.x1 ? TOP_LEFT : HORIZONTAL);
  const int after = c.start + static_cast<int>(c.shown.size());
  EXPECT_EQ(s.cells[1][after - 1].ch, after == c.x2 ? TOP_RIGHT : HORIZONTAL);
  EXPECT_EQ(s.cells[1][after - 1].attribute, 0x07);
  close_top();
}

// The differences between width and header length are even here, so each start is exact and no
// rounding is involved. In the last row three columns leave a single cell between the corners, and
// one letter remains.
INSTANTIATE_TEST_SUITE_P(
    Headers, HeaderTest,
    ::testing::Values(HeaderCase{25, 55, "QXMenu v1.1", 35, "QXMenu v1.1"},         // width 31
                      HeaderCase{45, 80, "Receive List", 57, "Receive List"},       // width 36
                      HeaderCase{1, 80, "New Directory Mask", 32, "New Directory Mask"},
                      HeaderCase{10, 19, "ABCDEFGHIJKLMN", 11, "ABCDEFGH"},          // cut to 8
                      HeaderCase{10, 12, "XYZ", 11, "X"}));

struct SmallCase {
  int x1, y1, x2, y2;
};

void PrintTo(const SmallCase& c, std::ostream* os) {
  *os << "(" << c.x1 << "," << c.y1 << ")-(" << c.x2 << "," << c.y2 << ")";
}

class SmallWindowTest : public WindowTest, public ::testing::WithParamInterface<SmallCase> {};

// The style asks for a frame and a header is passed, yet neither may appear: the whole rectangle,
// corners included, must be blanks in the window attribute. The cases are two columns wide, two
// rows high and a single cell.
TEST_P(SmallWindowTest, WindowNarrowerOrLowerThanThreeHasNoFrame) {
  const SmallCase& c = GetParam();
  fill_pattern();
  kit::Window* window = open(c.x1, c.y1, c.x2, c.y2, style(true, true, 0x70), "Header");
  EXPECT_FALSE(kit::has_frame(window));
  const kit::Area inner = kit::inner_area(window);
  EXPECT_EQ(inner.left, c.x1);
  EXPECT_EQ(inner.top, c.y1);
  EXPECT_EQ(inner.right, c.x2);
  EXPECT_EQ(inner.bottom, c.y2);
  for (int row = c.y1; row <= c.y2; ++row) {
    for (int column = c.x1; column <= c.x2; ++column) {
      EXPECT_EQ(kit::screen().at(column, row).ch, ' ');
      EXPECT_EQ(kit::screen().at(column, row).attribute, 0x70);
    }
  }
  close_top();
}

INSTANTIATE_TEST_SUITE_P(Sizes, SmallWindowTest,
                         ::testing::Values(SmallCase{10, 5, 11, 12}, SmallCase{1, 20, 80, 21},
                                           SmallCase{7, 7, 7, 7}));

// Without a frame the output starts in the corner cell itself. Three by three is the smallest
// framed size, with one inner cell at 41,6.
TEST_F(WindowTest, UnframedWindowUsesItsWholeAreaAndThreeByThreeIsFramed) {
  kit::Window* unframed = open(10, 5, 30, 12, style(false));
  EXPECT_EQ(kit::inner_area(unframed).left, 10);
  kit::window_output("x");
  EXPECT_EQ(kit::screen().at(10, 5).ch, 'x');
  kit::Window* tiny = open(40, 5, 42, 7);
  EXPECT_TRUE(kit::has_frame(tiny));
  EXPECT_EQ(kit::screen().at(41, 6).ch, ' ');
  EXPECT_EQ(kit::screen().at(40, 5).ch, TOP_LEFT);
}

TEST_F(WindowTest, CornersOffTheScreenOrCrossedMakeNoWindow) {
  // In turn: left column 0, top row 0, right column 81, bottom row 26, left beyond right, and top
  // beyond bottom.
  const int bad[][4] = {{0, 1, 10, 10}, {1, 0, 10, 10}, {1, 1, 81, 10}, {1, 1, 10, 26}, {20, 1, 10, 10},
                        {1, 20, 10, 10}};
  for (const auto& c : bad) {
    EXPECT_EQ(kit::make_window(c[0], c[1], c[2], c[3], style(), ""), nullptr)
        << c[0] << "," << c[1] << " " << c[2] << "," << c[3];
  }
  // The whole 80 by 25 screen is the largest window allowed. It is never shown, so it can be
  // released without being erased first.
  kit::Window* whole = kit::make_window(1, 1, 80, 25, style(), "");
  EXPECT_NE(whole, nullptr);
  kit::release_window(whole);
}

TEST_F(WindowTest, ShowingAWindowTwiceFails) {
  kit::Window* window = open(10, 5, 30, 12);
  EXPECT_FALSE(kit::show_window(window));
  EXPECT_FALSE(kit::show_window(nullptr));
}

TEST_F(WindowTest, WriteInWindowCutsAtTheRightEdgeAndLeavesTheCursor) {
  open(45, 1, 80, 25, style(), "Transmit List");
  const std::string name = "C:\\A_VERY_LONG_DIRECTORY\\SUBDIRECTORY\\NAME.TXT";  // 46 characters
  // Row and column count from 1 inside the frame. The inner area starts at 46,2, so row 3, column
  // 3 is screen column 48 of row 4; from there to column 79 is room for 32 characters.
  kit::write_in_window(name, 3, 3, 0x0F);
  EXPECT_EQ(cells(4, 48, 79), name.substr(0, 32));
  EXPECT_EQ(kit::screen().at(80, 4).ch, VERTICAL);
  EXPECT_EQ(kit::screen().at(48, 4).attribute, 0x0F);
  // Rows outside the inner area take nothing.
  kit::write_in_window("XYZ", 24, 3, 0x07);
  // Inner row 0 would be the top frame line and row 24 the bottom one, as the inner rows are 1 to
  // 23.
  kit::write_in_window("XYZ", 0, 3, 0x07);
  EXPECT_EQ(kit::screen().at(48, 25).ch, HORIZONTAL);
  EXPECT_EQ(kit::screen().at(48, 1).ch, HORIZONTAL);

  // The output starts at 46,2, the first inner cell, which shows that the writes above did not
  // move the text cursor.
  kit::window_output("Path not found");
  EXPECT_EQ(cells(2, 46, 59), "Path not found");
}

TEST_F(WindowTest, WriteToACoveredWindowShowsWhenTheCoverGoes) {
  kit::Window* list = open(45, 1, 80, 25, style(), "Transmit List");
  kit::write_in_window("FIRST.TXT", 1, 3, 0x07);
  kit::write_in_window("NINETEENTH.TXT", 19, 3, 0x07);
  open(1, 20, 80, 25, style(), "Transmitting");
  // Kept to show that the hidden write leaves the visible cell at 46,20 as it was.
  const kit::Screen covered = kit::screen();

  kit::write_to_window(list, "\xFB", 1, 1, 0x07);   // row 2 of the screen: not covered
  kit::write_to_window(list, "\xFB", 19, 1, 0x07);  // row 20: under the output window's frame
  EXPECT_EQ(kit::screen().at(46, 2).ch, 0xFB);
  EXPECT_EQ(kit::screen().at(46, 20).ch, covered.at(46, 20).ch);
  EXPECT_NE(kit::screen().at(46, 20).ch, 0xFB);

  close_top();
  EXPECT_EQ(kit::screen().at(46, 20).ch, 0xFB);
  // The mark written while covered and the name written before at inner column 3 must stand
  // together: column 46 holds the mark, 47 a blank, and 48 to 61 the name.
  EXPECT_EQ(cells(20, 46, 61), "\xFB NINETEENTH.TXT");
  EXPECT_EQ(kit::screen().at(80, 20).ch, VERTICAL);
}

TEST_F(WindowTest, WriteToAWindowUnderTwoOthersLandsBeneathTheLowerOne) {
  kit::Window* bottom = open(10, 5, 40, 15);
  open(20, 8, 50, 18);
  open(25, 9, 60, 20);
  // The bottom window's inner area starts at 11,6, so row 5, column 20 is column 30 of row 10.
  // Both later windows cover that place, so the text must stay hidden until the second of them is
  // closed.
  kit::write_to_window(bottom, "HIDDEN", 5, 20, 0x07);  // screen columns 30..35, row 10
  EXPECT_NE(cells(10, 30, 35), "HIDDEN");
  close_top();
  EXPECT_NE(cells(10, 30, 35), "HIDDEN");
  close_top();
  EXPECT_EQ(cells(10, 30, 35), "HIDDEN");
}

TEST_F(WindowTest, ActivatingACoveredWindowGivesTheScreenOfThatStackOrder) {
  // The same windows with the same texts, once shown in the order A C B and
  // once shown A B C with B then activated, look the same.
  const auto text_a = [] { kit::window_output("window A text\r\nsecond line of A"); };
  const auto text_b = [] { kit::window_output("window B text that wraps round\r\nB"); };
  const auto text_c = [] { kit::window_output("window C text"); };
  fill_pattern();
  const kit::Screen original = kit::screen();
  const auto keep = kit::WindowStyle{true, true, true, 0x07, 0x07, 0x07};

  kit::Window* a = open(10, 5, 40, 15, keep, "A");
  text_a();
  kit::Window* c = open(35, 2, 70, 12, keep, "C");
  text_c();
  kit::Window* b = open(30, 10, 60, 20, keep, "B");
  text_b();
  // The screen to match, with B shown last. The second round shows C last and brings B up by
  // activation.
  const kit::Screen reference = kit::screen();
  close_top();
  close_top();
  close_top();
  ASSERT_TRUE(same_cells(kit::screen(), original));

  a = open(10, 5, 40, 15, keep, "A");
  text_a();
  b = open(30, 10, 60, 20, keep, "B");
  text_b();
  c = open(35, 2, 70, 12, keep, "C");
  text_c();
  EXPECT_TRUE(kit::activate_window(b));
  EXPECT_EQ(kit::current_window(), b);
  EXPECT_TRUE(same_cells(kit::screen(), reference));

  // B's text cursor came along: output goes on where it stopped.
  kit::window_output("!");
  // B's inner area is 29 columns wide from 31,11. Its first line has 30 characters, so the last
  // one wraps to row 12; the line end leads to row 13, where the letter B takes column 31 and the
  // next character column 32.
  EXPECT_EQ(kit::screen().at(32, 13).ch, '!');

  // Activation moved B to the top and left the others in order, so they come off as B, C, A.
  EXPECT_EQ(kit::erase_top_window(), b);
  kit::release_window(b);
  EXPECT_EQ(kit::erase_top_window(), c);
  kit::release_window(c);
  EXPECT_EQ(kit::erase_top_window(), a);
  kit::release_window(a);
  EXPECT_TRUE(same_cells(kit::screen(), original));
}

// A window that was made but not shown cannot be activated. Activating the one already on top
// succeeds and leaves it current.
TEST_F(WindowTest, ActivatingNeedsAShownWindow) {
  kit::Window* hidden = kit::make_window(1, 1, 10, 10, style(), "");
  EXPECT_FALSE(kit::activate_window(hidden));
  EXPECT_FALSE(kit::activate_window(nullptr));
  kit::release_window(hidden);
  kit::Window* top = open(1, 1, 10, 10);
  EXPECT_TRUE(kit::activate_window(top));
  EXPECT_EQ(kit::current_window(), top);
}

TEST_F(WindowTest, OutputWrapsScrollsAndHandlesLineEndsInTheInnerArea) {
  fill_pattern();
  const kit::Screen before = kit::screen();
  open(10, 5, 19, 8);  // inner area 8 x 2 at (11, 6)
  kit::window_output("ABCDEFGHIJ");
  EXPECT_EQ(cells(6, 11, 18), "ABCDEFGH");
  EXPECT_EQ(cells(7, 11, 18), "IJ      ");
  kit::window_output("\r\nline3");  // scrolls: the first row goes
  EXPECT_EQ(cells(6, 11, 18), "IJ      ");
  EXPECT_EQ(cells(7, 11, 18), "line3   ");
  // A carriage return goes back to the first inner column without clearing the row, so the rest of
  // line3 stays.
  kit::window_output("\rX");
  EXPECT_EQ(cells(7, 11, 18), "Xine3   ");
  // The frame and everything outside stay.
  EXPECT_EQ(kit::screen().at(10, 6).ch, VERTICAL);
  EXPECT_EQ(kit::screen().at(19, 7).ch, VERTICAL);
  EXPECT_EQ(kit::screen().at(9, 6).ch, before.at(9, 6).ch);
  EXPECT_EQ(kit::screen().at(15, 9).ch, before.at(15, 9).ch);
}

TEST_F(WindowTest, EachWindowKeepsItsOwnTextCursor) {
  open(1, 1, 40, 10);
  kit::window_output("abc");
  open(50, 1, 70, 10);
  kit::window_output("x\r\ny");
  close_top();
  kit::window_output("d");
  EXPECT_EQ(cells(2, 2, 5), "abcd");
  // The cursor is given in screen columns: four letters from column 2 leave it at 6. The second
  // window had moved it elsewhere, so closing that window must put it back.
  EXPECT_EQ(kit::screen().cursor_column, 6);
  EXPECT_EQ(kit::screen().cursor_row, 2);
}

TEST_F(WindowTest, OutputWithoutAWindowGoesToTheScreenCursor) {
  kit::screen().cursor_column = 79;
  kit::screen().cursor_row = 25;
  kit::screen().put_text(1, 1, "top", 0x07);
  // The second letter fills column 80 of row 25, and the screen scrolls at once instead of waiting
  // for a further character. The letters move up to row 24 and the cursor ends at column 1 of row
  // 25.
  kit::window_output("ab");  // wraps at the bottom right: the screen scrolls
  EXPECT_EQ(cells(24, 79, 80), "ab");
  EXPECT_EQ(cells(1, 1, 3), "   ");
  EXPECT_EQ(kit::screen().cursor_column, 1);
  EXPECT_EQ(kit::screen().cursor_row, 25);
}

TEST_F(WindowTest, ReleasingAShownWindowTakesItOffTheScreenFirst) {
  fill_pattern();
  const kit::Screen original = kit::screen();
  kit::Window* lower = open(10, 5, 40, 15);
  kit::Window* upper = open(20, 10, 50, 20);
  // The lower window goes while the upper one overlaps it. The upper stays current, and erasing it
  // afterwards must uncover the original pattern, not remains of the released window.
  kit::release_window(lower);
  EXPECT_EQ(kit::current_window(), upper);
  EXPECT_EQ(kit::erase_top_window(), upper);
  kit::release_window(upper);
  EXPECT_TRUE(same_cells(kit::screen(), original));
  EXPECT_EQ(kit::current_window(), nullptr);
}

}  // namespace
