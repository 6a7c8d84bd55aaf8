// The progress count end to end: QX against the simulated handheld over a
// virtual cable. With standard output on a pseudo-terminal the stream holds
// rising counts after the name, each taken off again, and a terminal (tmux)
// ends with the same screen as the redirected bytes give; redirected, the
// bytes are exactly the ordinary lines. How many counts show depends on the
// machine's speed; that there is one and that it rises does not.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <algorithm>
#include <string>
#include <vector>

#include "tests/support/expected_output.h"
#include "tests/support/test_data.h"
#include "tests/support/tmux_screen.h"
#include "tests/transfer/front/front_support.h"
#include "tests/transfer/front/progress_counts.h"

namespace {

using test_support::cleared;
using test_support::summary;
using test_support::SUCCESSFUL;
using test_support::waiting;

const std::string SIMULATOR = QX_BIN_DIR "/corvantix-sim";
// Four small blocks: the count may be rewritten on the way, and the run
// stays short on a loaded machine, where each edge waits for a turn.
constexpr std::size_t FILE_SIZE = 4096;
const std::string BLOCK_SIZE = "1024";

// One run's folders: the PC's with an English QX, the handheld's drive, and
// the cable between them.
struct Cable {
  Cable() {
    root.dir("pc");
    root.dir("hand");
    qx = front_test::program_copy(root / "pc", "/e");
  }
  // The simulator serving the handheld's drive for that many requests.
  std::vector<std::string> serving(int requests) const {
    return {"serve", "--cable", root / "cable", "--block-size", BLOCK_SIZE, root / "hand",
            "--requests", std::to_string(requests)};
  }
  std::vector<std::string> environment() const { return {"QX_PORT=cable:" + (root / "cable")}; }

  front_test::ScratchDir root;
  const std::string content = test_support::filler(FILE_SIZE);
  std::string qx;
};

TEST(ProgressDisplayOnTheCable, ATerminalSeesTheCountRiseAndEndsWithTheOrdinaryLines) {
  Cable cable;
  front_test::write_file(cable.root / "pc/BIG.DAT", cable.content);
  front_test::Background handheld(SIMULATOR, cable.serving(1), cable.root / "hand");
  front_test::PtySession qx(cable.qx, {"/t", "BIG.DAT"}, cable.root / "pc", "", cable.environment());
  ASSERT_EQ(qx.wait_exit(), 0) << qx.output();
  EXPECT_EQ(handheld.wait_exit(), 0);
  EXPECT_EQ(front_test::read_file(cable.root / "hand/BIG.DAT"), cable.content);

  const std::string ordinary =
      waiting() + cleared() + "Transmitting BIG.DAT" + SUCCESSFUL + cleared() + summary(1, 1);
  const front_test::Stripped stripped = front_test::strip_counts(qx.output());
  EXPECT_EQ(front_test::as_written(stripped.text), ordinary);
  ASSERT_EQ(stripped.shown.size(), 1u) << qx.output();
  EXPECT_TRUE(front_test::counts_rise(stripped.shown.front())) << qx.output();

  const std::string seen = test_support::rendered(qx.output(), cable.root.path(), "terminal");
  EXPECT_EQ(seen, test_support::rendered(ordinary, cable.root.path(), "redirected"));
  const std::vector<std::string> lines = test_support::lines_of(seen);
  EXPECT_NE(std::find(lines.begin(), lines.end(), "Transmitting BIG.DAT... successful"), lines.end()) << seen;
}

TEST(ProgressDisplayOnTheCable, RedirectedOutputHoldsOnlyTheOrdinaryLines) {
  Cable cable;
  front_test::write_file(cable.root / "hand/BIG.DAT", cable.content);
  front_test::Background handheld(SIMULATOR, cable.serving(2), cable.root / "hand");
  const front_test::QxEnded qx =
      front_test::run(cable.qx, {"/r", "BIG.DAT", "X.DAT"}, cable.root / "pc", "", cable.environment());
  EXPECT_EQ(qx.output, waiting() + cleared() + waiting() + cleared() + "Receiving X.DAT" + SUCCESSFUL + cleared() +
                        summary(1, 1));
  EXPECT_EQ(qx.exit_code, 0);
  EXPECT_EQ(handheld.wait_exit(), 0);
  EXPECT_EQ(front_test::read_file(cable.root / "pc/X.DAT"), cable.content);
}

}  // namespace
