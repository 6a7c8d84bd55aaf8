// QX's progress count inside QXMENU's output window: the real QX, started
// as the lists start it, sends a file to the simulated Corvantix on the
// window's pseudo-terminal; the count shows in the window while the data
// moves, and the window's line ends exactly as without it.
#include <gtest/gtest.h>
#include <stdlib.h>

#include <algorithm>
#include <cstdlib>
#include <string>
#include <vector>

#include "menu/qx_program.h"
#include "platform/kit/child.h"
#include "tests/menu/menu_fixture.h"
#include "tests/support/child_process.h"
#include "tests/support/patience.h"
#include "tests/support/test_data.h"

namespace {

using namespace menu_test;

const std::string BIN = QX_BIN_DIR;

// The screen row of the window's first line, each time the region asks
// for keys while QX runs; no key is ever given.
class RowAtPolls : public kit::Input {
 public:
  bool next(kit::InputEvent& event, int timeout_ms) override {
    if (timeout_ms >= 0) {
      rows.push_back(cells(kit::screen(), 21, 2, 79));
      return false;
    }
    event = kit::InputEvent{KeyKind::Esc};
    return true;
  }
  std::vector<std::string> rows;
};

class OutputWindowProgress : public MenuTest {
 protected:
  void TearDown() override {
    ::unsetenv("QX_PORT");
    MenuTest::TearDown();
  }
};

TEST_F(OutputWindowProgress, CountShowsWhileTheDataMovesAndLeavesTheLineClean) {
  scratch_.dir("hand");
  // QX speaks German as delivered: a copy switched to English.
  qxmenu::use_qx_program(test_support::english_qx(BIN, scratch_ / "bin"));
  // Several blocks: the region draws the count and asks for keys before
  // the data has moved.
  const std::string content = test_support::filler(8 * 1024);
  pc_file("big.dat", content);
  ::setenv("QX_PORT", ("cable:" + scratch_ / "cable").c_str(), 1);
  test_support::Process handheld({{BIN + "/corvantix-sim", "serve", scratch_ / "hand", "--cable", scratch_ / "cable",
                                   "--block-size", "1024", "--requests", "1"},
                                  scratch_ / "hand",
                                  {}});
  RowAtPolls polls;
  kit::set_input(&polls);

  // The region and the arguments of the transmit list.
  kit::run_in_region(qxmenu::qx_arguments({"/T", test_support::dos_path_of(pc("BIG.DAT"))}),
                     kit::Region{2, 21, 79, 24, 0x07});
  ASSERT_TRUE(handheld.wait(test_support::PATIENCE));
  EXPECT_EQ(handheld.exit_code(), 0);
  EXPECT_EQ(read_file(scratch_ / "hand/BIG.DAT"), content);

  const std::string line = "Transmitting BIG.DAT";
  std::vector<int> counts;
  for (const std::string& row : polls.rows) {
    const std::string shown = row.substr(0, row.find_last_not_of(' ') + 1);
    if (shown.size() > line.size() + 1 && shown.compare(0, line.size() + 1, line + " ") == 0 &&
        shown.find('%', line.size()) != std::string::npos) {
      counts.push_back(std::atoi(shown.c_str() + line.size() + 1));
    }
  }
  EXPECT_FALSE(counts.empty()) << "no count in the window";
  EXPECT_TRUE(std::is_sorted(counts.begin(), counts.end()));
  EXPECT_LE(counts.back(), 100);
  EXPECT_EQ(cells(kit::screen(), 21, 2, 79), line + "... successful" + std::string(78 - 34, ' '));
  EXPECT_EQ(cells(kit::screen(), 22, 2, 79).substr(0, 32), "           1 file of    1 transf");
}

}  // namespace
