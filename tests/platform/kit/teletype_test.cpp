/*
 * Checks how kit::teletype_write draws text inside a bounded area: control characters, tabs,
 * wrapping and scrolling. A table of cases runs through one test that fills the screen with dots,
 * writes the text, then compares the area, the cursor and the cells around it. Two further tests
 * look at the attribute of scrolled cells and at an area below the screen.
 */
#include "platform/kit/teletype.h"

#include <gtest/gtest.h>

#include <ostream>
#include <string>
#include <vector>

#include "tests/platform/kit/kit_fixture.h"

namespace {

using kit_test::cells;

// An area of 10 columns and 3 rows at columns 11..20, rows 3..5, on a screen
// of dots, so that writing outside the area shows.
struct TeletypeCase {
  // Becomes part of the test's name, so GoogleTest needs it unique and made of letters, digits or
  // underscores.
  std::string name;
  std::string text;
  std::vector<std::string> rows;  // the area's three rows afterwards
  // Both count from 1 at the area's upper left corner, not the screen's.
  int column, row;                // the cursor afterwards, within the area
};

// GoogleTest finds this by argument type and prints the name instead of the object's bytes.
void PrintTo(const TeletypeCase& c, std::ostream* out) { *out << c.name; }

class TeletypeTest : public kit_test::KitTest, public ::testing::WithParamInterface<TeletypeCase> {};

TEST_P(TeletypeTest, DrawsByTheConsoleRules) {
  const TeletypeCase& c = GetParam();
  for (int row = 1; row <= kit::SCREEN_ROWS; ++row) kit::screen().put_text(1, row, std::string(80, '.'), 0x07);
  kit::Teletype teletype{kit::Area{11, 3, 20, 5}, 0x1F, 1, 1};
  kit::teletype_write(teletype, c.text);
  // Every case must give three rows, as the index is not checked.
  for (int row = 0; row < 3; ++row) EXPECT_EQ(cells(3 + row, 11, 20), c.rows[row]) << "row " << row + 1;
  EXPECT_EQ(teletype.column, c.column);
  EXPECT_EQ(teletype.row, c.row);
  // Outside the area nothing changed.
  for (int row = 2; row <= 6; ++row) {
    EXPECT_EQ(cells(row, 10, 10), ".");
    EXPECT_EQ(cells(row, 21, 21), ".");
  }
  EXPECT_EQ(cells(2, 11, 20), "..........");
  EXPECT_EQ(cells(6, 11, 20), "..........");
}

const std::string DOTS = "..........";

// Dots left in a row are cells nothing wrote to; blanks were written by a tab, a backspace or a
// scroll. After "a" the cursor is at column 2, and the tab blanks up to the stop at 9, so "b"
// lands there and leaves it at 10. A full row wraps at once: 30 characters fill three rows and
// already scroll, leaving the last one blank.
INSTANTIATE_TEST_SUITE_P(
    Rules, TeletypeTest,
    ::testing::Values(
        TeletypeCase{"Plain", "abc", {"abc.......", DOTS, DOTS}, 4, 1},
        TeletypeCase{"BellIgnored", "a\ab", {"ab........", DOTS, DOTS}, 3, 1},
        TeletypeCase{"BackspaceBlanks", "abc\b", {"ab .......", DOTS, DOTS}, 3, 1},
        TeletypeCase{"BackspaceStopsAtLeftEdge", "\b\bx", {"x.........", DOTS, DOTS}, 2, 1},
        TeletypeCase{"TabToEightFromAreaEdge", "a\tb", {"a       b.", DOTS, DOTS}, 10, 1},
        TeletypeCase{"TabAtAStopMovesAWholeStop", "\t", {"        ..", DOTS, DOTS}, 9, 1},
        TeletypeCase{"TabNearTheEdgeWraps", "abcdefghi\tZ", {"abcdefghi ", "Z.........", DOTS}, 2, 2},
        TeletypeCase{"CarriageReturn", "abc\rX", {"Xbc.......", DOTS, DOTS}, 2, 1},
        TeletypeCase{"LineFeedKeepsColumn", "ab\ncd", {"ab........", "..cd......", DOTS}, 5, 2},
        TeletypeCase{"WrapAfterRightEdge", "0123456789", {"0123456789", DOTS, DOTS}, 1, 2},
        TeletypeCase{"LineFeedAtBottomScrolls", "1\r\n2\r\n3\r\n4",
                     {"2.........", "3.........", "4         "}, 2, 3},
        TeletypeCase{"WrapAtBottomScrolls", "0123456789abcdefghijABCDEFGHIJ",
                     {"abcdefghij", "ABCDEFGHIJ", "          "}, 1, 3}),
    [](const ::testing::TestParamInfo<TeletypeCase>& param_info) { return param_info.param.name; });

using TeletypeAttributeTest = kit_test::KitTest;

TEST_F(TeletypeAttributeTest, WritesInItsAttributeAndScrollsInIt) {
  kit::Teletype teletype{kit::Area{1, 1, 5, 2}, 0x4E, 1, 2};
  // "ab" lands on row 2, the area's last, so the line feed moves it to row 1 and blanks row 2.
  kit::teletype_write(teletype, "ab\n");
  EXPECT_EQ(kit::screen().at(1, 1).attribute, 0x4E);  // scrolled up with its attribute
  EXPECT_EQ(kit::screen().at(1, 2).ch, ' ');
  EXPECT_EQ(kit::screen().at(1, 2).attribute, 0x4E);
  // Column 6 is just past the area's right edge.
  EXPECT_EQ(kit::screen().at(6, 1).attribute, 0x07);
}

TEST_F(TeletypeAttributeTest, AnAreaBelowTheScreenLeavesTheScreenAlone) {
  kit::screen().put(1, 25, 'x', 0x07);
  // The area begins one row below the last, 25; clamping it onto that row would wipe the x.
  kit::scroll_area_up(kit::Area{1, 26, 10, 28}, 0x4E);
  EXPECT_EQ(kit::screen().at(1, 25).ch, 'x');
  EXPECT_EQ(kit::screen().at(1, 25).attribute, 0x07);
}

}  // namespace
