/*
 * Checks how a child process is run, either on a pseudo-terminal drawn into a region of the screen
 * model or with its output sent to a file. The tests cover the layers one by one: drawing text
 * into a region, decoding the child's bytes, then whole runs with real shell commands. Keys come
 * from the installed Input, which the running call polls, and results are read from the shared
 * screen, the exit status or the output file.
 */
#include "platform/kit/child.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <string>
#include <vector>

#include "platform/kit/child_output.h"
#include "tests/support/files.h"
#include "tests/support/scratch_dir.h"
#include "tests/platform/kit/kit_fixture.h"

namespace {

using kit::KeyKind;
using kit_test::cells;
using kit_test::ch;
using kit_test::key;

// Differs from the 0x07 of the dots, so a cell's attribute tells whether the drawing touched it.
constexpr unsigned char REGION_ATTRIBUTE = 0x1E;

// Rows are searched one at a time, so text that wraps onto the next row is not found.
bool screen_shows(std::string_view text) {
  for (int row = 1; row <= kit::SCREEN_ROWS; ++row) {
    if (kit::screen().row_text(row).find(text) != std::string_view::npos) return true;
  }
  return false;
}

using test_support::read_file;

// Keys for the child, typed once the screen shows its prompt (keys typed
// earlier would be echoed before the prompt). Waits for more answer Esc,
// polls answer nothing.
class TypeWhenShown : public kit::Input {
 public:
  TypeWhenShown(std::string prompt, std::vector<kit::InputEvent> keys)
      : prompt_(std::move(prompt)), keys_(std::move(keys)) {}
  bool next(kit::InputEvent& event, int timeout_ms) override {
    // The prompt is looked for again before every key, so it must still be on the screen when the
    // later keys are due.
    if (next_ < keys_.size() && screen_shows(prompt_)) {
      event = keys_[next_++];
      return true;
    }
    if (timeout_ms >= 0) return false;
    event = kit::InputEvent{KeyKind::Esc};
    return true;
  }

 private:
  std::string prompt_;
  std::vector<kit::InputEvent> keys_;
  std::size_t next_ = 0;
};

class ChildTest : public kit_test::KitTest {
 protected:
  // The base class clears the screen first. The kit holds only a plain pointer to the input, so
  // no_keys_ keeps the object alive until the base's TearDown has taken the pointer away.
  void SetUp() override {
    KitTest::SetUp();
    no_keys_ = std::make_unique<TypeWhenShown>("", std::vector<kit::InputEvent>{});
    kit::set_input(no_keys_.get());
  }
  // Fills the screen with dots so that every cell the drawing touches shows.
  static void fill_dots() {
    for (int row = 1; row <= kit::SCREEN_ROWS; ++row) {
      for (int column = 1; column <= kit::SCREEN_COLUMNS; ++column) kit::screen().put(column, row, '.', 0x07);
    }
  }
  // The default region is 78 columns by 4 rows, which is the size the child's terminal reports.
  int run(const std::string& script, int left = 2, int top = 21, int right = 79, int bottom = 24) {
    return kit::run_in_region({"/bin/sh", "-c", script}, kit::Region{left, top, right, bottom, 0x07});
  }
  std::unique_ptr<kit::Input> no_keys_;
};

// Region: columns 11 to 20, rows 6 to 8.
TEST_F(ChildTest, RegionDrawingFollowsTheConsoleRules) {
  struct Case {
    const char* name;
    std::string output;
    std::vector<std::string> rows;  // columns 11..20 of rows 6, 7, 8
  };
  // In the tab case b lands on column 8 of the region; the next stop, 16, lies beyond its 10
  // columns, so c starts the next row. In the last case two line feeds lead to the bottom row, ten
  // digits fill it, and the full last cell scrolls them up to the middle row at once.
  const Case cases[] = {
      {"bell ignored, backspace blanks", "ab\a\bc", {"ac........", "..........", ".........."}},
      {"backspace stops at the left edge", "\b\bx", {"x.........", "..........", ".........."}},
      {"tab to multiples of 8 from the left edge, wrapping", "a\tb\tc",
       {"a       b ", "c.........", ".........."}},
      {"carriage return", "abc\rX", {"Xbc.......", "..........", ".........."}},
      {"line feed keeps the column", "ab\ncd", {"ab........", "..cd......", ".........."}},
      {"wrap at the right edge", "0123456789AB", {"0123456789", "AB........", ".........."}},
      {"line feed at the bottom scrolls", "1\r\n2\r\n3\r\n4", {"2.........", "3.........", "4         "}},
      {"writing the last cell scrolls", "\n\n0123456789", {"..........", "0123456789", "          "}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    fill_dots();
    kit::screen().cursor_column = 1;  // outside: moved into the region
    kit::screen().cursor_row = 1;
    kit::draw_in_region(kit::Region{11, 6, 20, 8, REGION_ATTRIBUTE}, c.output);
    for (int row = 0; row < 3; ++row) EXPECT_EQ(cells(6 + row, 11, 20), c.rows[static_cast<std::size_t>(row)]);
    // These three strips lie left of, right of and below the region and must keep their dots, also
    // after scrolling.
    EXPECT_EQ(cells(6, 1, 10), "..........");
    EXPECT_EQ(cells(7, 21, 30), "..........");
    EXPECT_EQ(cells(9, 11, 20), "..........");
  }
}

TEST_F(ChildTest, RegionDrawingUsesTheAttributeAndGoesOnFromTheCursor) {
  fill_dots();
  kit::screen().cursor_column = 15;
  kit::screen().cursor_row = 7;
  const kit::Region region{11, 6, 20, 8, REGION_ATTRIBUTE};
  // The two calls are joined only by the screen's cursor: ab takes columns 15 and 16, and cd goes
  // on at 17.
  kit::draw_in_region(region, "ab");
  kit::draw_in_region(region, "cd\r\n\n");
  // Two line feeds from row 7 scrolled once: the text moved up to row 6, and
  // row 8 is blank in the attribute.
  EXPECT_EQ(cells(6, 11, 20), "....abcd..");
  EXPECT_EQ(kit::screen().at(15, 6).attribute, REGION_ATTRIBUTE);
  EXPECT_EQ(kit::screen().at(19, 6).attribute, 0x07);
  EXPECT_EQ(cells(7, 11, 20), "..........");
  EXPECT_EQ(cells(8, 11, 20), "          ");
  EXPECT_EQ(kit::screen().at(20, 8).attribute, REGION_ATTRIBUTE);
  EXPECT_EQ(kit::screen().cursor_column, 11);
  EXPECT_EQ(kit::screen().cursor_row, 8);
}

TEST(ChildOutputDecoder, ConvertsUtf8SplitAcrossReadsAndDropsControlSequences) {
  struct Case {
    const char* name;
    std::vector<std::string> reads;
    std::string text;
  };
  // Some literals are split after \x1b because a digit that follows would be read as part of the
  // hex escape.
  const Case cases[] = {
      {"a character split in two", {"caf\xC3", "\xA9!"}, "caf\x82!"},
      {"a frame character split in three", {"\xE2", "\x95", "\x90"}, "\xCD"},
      {"cursor hidden and colours", {"\x1b[?25lA", "\x1b", "[1;3", "1mB\x1b[0m"}, "AB"},
      {"cursor saved and restored", {"\x1b" "7X\x1b" "8"}, "X"},
      {"a title ended by BEL and by ST", {"\x1b]0;title\aY\x1b]2;t\x1b\\Z"}, "YZ"},
      {"character set selection", {"\x1b(BQ"}, "Q"},
      {"controls of the console stay", {"a\tb\r\n\b\a"}, "a\tb\r\n\b\a"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    kit::ChildOutputDecoder decoder;
    std::string text;
    // One decoder takes all reads of a case, since it has to remember an unfinished character or
    // control sequence: \xC3 alone gives nothing yet, and \xA9 completes it to \x82.
    for (const std::string& read : c.reads) text += decoder.feed(read);
    text += decoder.finish();
    EXPECT_EQ(text, c.text);
  }
}

TEST_F(ChildTest, RunInRegionDrawsTheChildsOutputAndReturnsItsStatus) {
  // The octal bytes are an é in UTF-8, which the screen holds as the single code page 437 byte
  // 0x82. The tab is counted from the region's left edge, so "two" starts 8 columns into it.
  EXPECT_EQ(run("printf 'one\\ttwo\\r\\nthr\\303\\251e\\n'; stty size; exit 3"), 3);
  EXPECT_EQ(cells(21, 2, 12), "one     two");
  EXPECT_EQ(cells(22, 2, 6), "thr\x82" "e");
  // The child's terminal has the size of the region.
  EXPECT_EQ(cells(23, 2, 5), "4 78");
  EXPECT_EQ(cells(21, 1, 1), " ");  // nothing outside the region
}

TEST_F(ChildTest, RunInRegionGivesTheChildTheKeys) {
  TypeWhenShown keys("name? ", {ch('o'), ch('k'), key(KeyKind::Enter)});
  kit::set_input(&keys);
  EXPECT_EQ(run("printf 'name? '; read answer; printf '[%s]' \"$answer\""), 0);
  EXPECT_TRUE(screen_shows("[ok]")) << cells(21, 2, 40) << "|" << cells(22, 2, 40);
}

TEST_F(ChildTest, RunInRegionSendsEscAndCursorKeysAsATerminalDoes) {
  TypeWhenShown keys("ready", {key(KeyKind::Esc), key(KeyKind::Up), key(KeyKind::Backspace)});
  kit::set_input(&keys);
  // Raw mode hands the bytes over without waiting for Enter, and with echo off only od's dump
  // shows them. Esc gives 1b, Up gives 1b 5b 41 and Backspace 7f, the five bytes that head waits
  // for.
  EXPECT_EQ(run("stty raw -echo; printf ready; head -c 5 | od -An -tx1"), 0);
  EXPECT_TRUE(screen_shows("1b 1b 5b 41 7f")) << cells(21, 2, 40) << "|" << cells(22, 2, 40);
}

TEST_F(ChildTest, RunInRegionEndsWhenTheChildEndsEvenIfAGrandchildKeepsItsTerminal) {
  // The background sleep inherits the terminal and keeps it open after the shell has ended, so the
  // end of the run must come from the shell's exit and not from the end of its output.
  EXPECT_EQ(run("sleep 5 & printf done"), 0);
  EXPECT_TRUE(screen_shows("done"));
}

// $$ is the shell itself, and SIGTERM is signal 15.
TEST_F(ChildTest, RunInRegionReportsASignalAsTheShellDoes) { EXPECT_EQ(run("kill -TERM $$"), 128 + 15); }

TEST_F(ChildTest, RegionThatIsNoRegionGives99AndRunsNothing) {
  test_support::ScratchDir scratch;
  const std::string marker = scratch / "ran";
  // Each row breaks one bound: left 0, top 0, left beyond right, top beyond bottom.
  const int regions[][4] = {{0, 21, 79, 24}, {2, 0, 79, 24}, {80, 21, 79, 24}, {2, 25, 79, 24}};
  for (const auto& r : regions) {
    EXPECT_EQ(run("touch " + marker, r[0], r[1], r[2], r[3]), 99);
  }
  // A child could itself exit with 99, so the missing marker is what proves that none ran.
  EXPECT_FALSE(test_support::file_exists(marker));
}

// Exit statuses lie from 0 to 255, so -1 cannot be mistaken for one.
TEST_F(ChildTest, ChildThatCannotBeStartedGivesMinusOne) {
  test_support::ScratchDir scratch;
  EXPECT_EQ(kit::run_in_region({scratch / "missing"}, kit::Region{2, 21, 79, 24, 0x07}), -1);
  EXPECT_EQ(kit::run_command({scratch / "missing"}, scratch / "out"), -1);
}

TEST_F(ChildTest, RunCommandPassesArgumentsUntouchedAndItsOutputToTheFile) {
  test_support::ScratchDir scratch;
  const std::string output = scratch / "QXMENU.DQR";
  scratch.file("QXMENU.DQR", "old contents that are longer than the new ones");
  // The arguments would be expanded or split if a shell saw them; here echo prints them as they
  // are, joined by blanks.
  EXPECT_EQ(kit::run_command({"/bin/echo", "*.*", "a b", "$(id)", ";", "|", "\xC3\xA9"}, output), 0);
  EXPECT_EQ(read_file(output), "*.* a b $(id) ; | \xC3\xA9\n");
  EXPECT_EQ(kit::run_command({"/bin/sh", "-c", "exit 7"}, output), 7);
  // The second command writes nothing, so an empty file shows that old contents are dropped even
  // then.
  EXPECT_EQ(read_file(output), "");
}

}  // namespace
