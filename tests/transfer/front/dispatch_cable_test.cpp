// QX against the simulated handheld over a virtual cable: the command line
// reaches the right operation with the names in the right places, and the
// one-key menu's server mode answers the handheld.
#include <gtest/gtest.h>

#include "tests/transfer/front/front_support.h"

namespace {

using front_test::Background;
using front_test::QxEnded;
using front_test::ScratchDir;

const std::string SIMULATOR = QX_BIN_DIR "/corvantix-sim";
const std::string HIDE = "\x1b" "7\x1b[?25l";  // the menu awaits a key

struct DispatchCase {
  std::vector<std::string> args;
  std::string handheld_file;  // the file that ends up on the handheld, or
  std::string pc_file;        // on the PC
  std::string requests;       // what the handheld serves: a fetch lists first
};

TEST(Dispatch, NamesGoWhereTheSwitchesSay) {
  const std::vector<DispatchCase> cases = {
      {{"a", "/t"}, "A", "", "1"},
      {{"/t", "a", "b"}, "B", "", "1"},
      {{"a", "b", "/T"}, "B", "", "1"},
      {{"/t", "a", "b:\\new.txt"}, "NEW.TXT", "", "1"},
      {{"/r", "x"}, "", "X", "2"},
      {{"/R", "x", "y.txt"}, "", "Y.TXT", "2"},
  };
  for (const DispatchCase& c : cases) {
    SCOPED_TRACE(c.args[0] + " " + c.args[1]);
    ScratchDir pc, handheld;
    front_test::write_file(pc / "a", "from the PC");
    front_test::write_file(handheld / "X", "from the handheld");
    const std::string cable = pc / "cable";
    const std::string english = front_test::program_copy(pc.path(), "/e");
    Background simulator(SIMULATOR, {"serve", handheld.path(), "--cable", cable, "--requests", c.requests}, handheld.path());
    QxEnded qx = front_test::run(english, c.args, pc.path(), "", {"QX_PORT=cable:" + cable});
    EXPECT_EQ(qx.exit_code, 0) << qx.output;
    EXPECT_EQ(simulator.wait_exit(), 0);
    if (!c.handheld_file.empty()) {
      EXPECT_EQ(front_test::read_file(handheld / c.handheld_file), "from the PC");
    } else {
      EXPECT_EQ(front_test::read_file(pc / c.pc_file), "from the handheld");
    }
  }
}

// A language switch goes with every operation: here server mode.
TEST(Dispatch, LanguageSwitchThenServerMode) {
  ScratchDir pc;
  const std::string cable = pc / "cable";
  const std::string german = front_test::program_copy(pc.path());
  Background handheld(SIMULATOR, {"request", "--cable", cable, "quit"}, pc.path());
  QxEnded qx = front_test::run(german, {"/e", "/s"}, pc.path(), "", {"QX_PORT=cable:" + cable});
  EXPECT_EQ(qx.output.substr(0, 19), "English installed\r\n");
  EXPECT_NE(qx.output.find("Waiting for connection ..."), std::string::npos);
  EXPECT_EQ(qx.exit_code, 0);
  EXPECT_EQ(handheld.wait_exit(), 0);
}

// Server mode from the menu, with the simulated handheld asking for a
// listing and then ending server mode: the menu comes back.
TEST(Menu, ServerAnswersTheHandheldThenTheMenuReturns) {
  ScratchDir dir;
  front_test::write_file(dir / "hello.txt", "hello");
  const std::string cable = dir / "cable";
  front_test::PtySession qx(front_test::program_copy(dir.path(), "/e"), {}, dir.path(), "", {"QX_PORT=cable:" + cable});
  ASSERT_TRUE(qx.wait_for(HIDE));
  qx.type("s");
  ASSERT_TRUE(qx.wait_for("Waiting for connection ..."));
  front_test::QxEnded handheld =
      front_test::run(SIMULATOR, {"request", "--cable", cable, "list *.*", "quit"}, dir.path());
  EXPECT_EQ(handheld.exit_code, 0) << handheld.output;
  EXPECT_NE(handheld.output.find("HELLO.TXT"), std::string::npos) << handheld.output;
  ASSERT_TRUE(qx.wait_for(HIDE, 2));
  qx.type("q");
  EXPECT_EQ(qx.wait_exit(), 0);
}

}  // namespace
