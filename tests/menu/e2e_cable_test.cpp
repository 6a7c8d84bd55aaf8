// QXMENU end to end: the program in an 80 x 25 tmux, typed into and read
// back from the screen, running the real QX over a virtual cable against the
// simulated Corvantix.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "platform/dos/utf8.h"
#include "tests/support/child_process.h"
#include "tests/support/patience.h"
#include "tests/support/wait_for.h"
#include "tests/support/files.h"
#include "tests/support/scratch_dir.h"
#include "tests/support/shell_command.h"
#include "tests/support/tmux_screen.h"

namespace {

using test_support::PATIENCE;
using test_support::file_exists;
using test_support::quoted;
using test_support::read_file;

const std::string BIN = QX_BIN_DIR;

class QxmenuEndToEnd : public ::testing::Test {
 protected:
  void SetUp() override {
    scratch_.dir("bin");
    scratch_.dir("pc");
    scratch_.dir("hand");
    // QX speaks German as delivered: a copy switched to English, with
    // qxmenu beside it, where qxmenu looks for QX.
    test_support::english_qx(BIN, scratch_ / "bin");
    test_support::write_file(scratch_ / "bin/qxmenu", read_file(BIN + "/qxmenu"), 0755);
    terminal_ = std::make_unique<test_support::TmuxScreen>(
        scratch_.path(), std::string("qxmenu-") + ::testing::UnitTest::GetInstance()->current_test_info()->name());
  }

  void start_simulator() {
    simulator_ = std::make_unique<test_support::Process>(test_support::ProcessOptions{
        {BIN + "/corvantix-sim", "serve", scratch_ / "hand", "--cable", scratch_ / "cable"}, scratch_ / "hand", {}});
  }

  // qxmenu in the pane, after a line of the shell; when it ends, its exit
  // status follows what it wrote last.
  void start_qxmenu(const std::string& arguments = "") {
    const std::string command = "printf 'before qxmenu\\n'; QX_PORT=" + quoted("cable:" + (scratch_ / "cable")) +
                                " LANG=C.UTF-8 " + quoted(scratch_ / "bin/qxmenu") + " " + arguments +
                                "; printf '[exit %d]' $?; exec cat >/dev/null";
    terminal_->start(command, scratch_ / "pc");
    ASSERT_TRUE(wait_for("QXMenu v1.1"));
  }

  std::string screen() const { return terminal_->screen(); }
  std::string screen_line(int row) const {
    const std::vector<std::string> lines = terminal_->lines();
    return row >= 1 && row <= static_cast<int>(lines.size()) ? lines[static_cast<std::size_t>(row - 1)] : "";
  }
  bool shows(const std::string& text) const { return terminal_->shows(text); }
  bool wait_for(const std::string& text) {
    const bool seen = terminal_->wait_for(text);
    if (!seen) ADD_FAILURE() << "the screen never showed \"" << text << "\":\n" << screen();
    return seen;
  }
  bool wait_until_gone(const std::string& text) {
    const bool gone = terminal_->wait_until_gone(text);
    if (!gone) ADD_FAILURE() << "the screen kept \"" << text << "\":\n" << screen();
    return gone;
  }
  void keys(const std::string& names) { terminal_->keys(names); }
  void type(const std::string& text) { terminal_->type(text); }

  std::string pc(const std::string& name) const { return scratch_ / ("pc/" + name); }
  std::string hand(const std::string& name) const { return scratch_ / ("hand/" + name); }
  void put(const std::string& path, const std::string& content) const { test_support::write_file(path, content); }
  bool holds(const std::string& path, const std::string& content) const {
    return test_support::wait_for([&] { return read_file(path) == content; }, PATIENCE);
  }

  test_support::ScratchDir scratch_;
  std::unique_ptr<test_support::TmuxScreen> terminal_;
  std::unique_ptr<test_support::Process> simulator_;
};

// A screen line from column 46 on: the inner area of the list window, whose
// first column holds the tick. Columns are characters, several bytes each in
// UTF-8 for the frames.
std::string list_row(const std::string& line) {
  std::size_t column = 0;
  std::size_t byte = 0;
  while (byte < line.size() && column < 45) {
    byte += dos::utf8_sequence_length(static_cast<unsigned char>(line[byte]));
    ++column;
  }
  return byte < line.size() ? line.substr(byte) : "";
}

TEST_F(QxmenuEndToEnd, TransmitsPickedFilesTicksThemOffAndAsksBeforeOverwriting) {
  put(pc("a.txt"), "alpha\n");
  put(pc("b.txt"), "bravo\n");
  put(pc("c.txt"), "charlie, new\n");
  put(hand("C.TXT"), "charlie, old\n");
  start_simulator();
  start_qxmenu();
  keys("Enter");
  ASSERT_TRUE(wait_for("Transmit List"));
  ASSERT_TRUE(wait_for("a.txt"));
  keys("Enter");  // a.txt, the first file
  ASSERT_TRUE(wait_for("\\A.TXT"));
  keys("Down Enter");
  ASSERT_TRUE(wait_for("\\B.TXT"));
  keys("Down Enter");
  ASSERT_TRUE(wait_for("\\C.TXT"));
  keys("Escape");
  ASSERT_TRUE(wait_for("Transmit Files to Corvantix"));
  EXPECT_TRUE(shows("File Transmission"));
  keys("Enter");
  // The third file is on the handheld already: QX asks in the output window,
  // over the list that has ticked off the first two.
  ASSERT_TRUE(wait_for("C.TXT - overwrite (Y/N)?"));
  const std::vector<std::string> lines = terminal_->lines();
  EXPECT_NE(lines.at(19).find("Transmitting"), std::string::npos) << screen();
  EXPECT_EQ(list_row(lines.at(1)).rfind("\xE2\x88\x9A", 0), 0u) << lines.at(1);  // √
  EXPECT_NE(lines.at(1).find("\\A.TXT"), std::string::npos);
  EXPECT_EQ(list_row(lines.at(2)).rfind("\xE2\x88\x9A", 0), 0u) << lines.at(2);
  EXPECT_EQ(list_row(lines.at(3)).rfind("\xE2\x88\x9A", 0), std::string::npos) << lines.at(3);
  EXPECT_TRUE(holds(hand("A.TXT"), "alpha\n"));
  EXPECT_TRUE(holds(hand("B.TXT"), "bravo\n"));
  keys("y");
  EXPECT_TRUE(holds(hand("C.TXT"), "charlie, new\n"));
  ASSERT_TRUE(wait_until_gone("Transmit List"));
  EXPECT_TRUE(shows("QXMenu v1.1"));
  keys("Escape");
  EXPECT_TRUE(wait_for("[exit 0]"));
}

TEST_F(QxmenuEndToEnd, ReceivesPickedNamesFromTheSortedListingAndLeavesNoScratchFile) {
  put(hand("ZETA.TXT"), "zeta\n");
  put(hand("ALPHA.TXT"), "alpha\n");
  put(hand("MID.DAT"), "mid\n");
  put(hand("B.TXT"), "b\n");
  put(pc("ZETA.TXT"), "old zeta\n");
  put(pc("QXMENU.DQR"), "left from before\n");
  start_simulator();
  start_qxmenu();
  keys("Down Enter");
  ASSERT_TRUE(wait_for("Corvantix Files"));
  const std::vector<std::string> lines = terminal_->lines();
  EXPECT_NE(lines.at(4).find("Corvantix Files"), std::string::npos) << screen();
  EXPECT_NE(lines.at(5).find("ALPHA.TXT"), std::string::npos) << screen();
  EXPECT_NE(lines.at(6).find("B.TXT"), std::string::npos);
  EXPECT_NE(lines.at(7).find("MID.DAT"), std::string::npos);
  EXPECT_NE(lines.at(8).find("ZETA.TXT"), std::string::npos);
  EXPECT_NE(lines.at(9).find("\xE2\x95\x98"), std::string::npos) << "four names: rows 5 to 10";  // ╘
  EXPECT_FALSE(file_exists(pc("QXMENU.DQR")));
  keys("Enter");  // ALPHA.TXT
  ASSERT_TRUE(wait_for("  ALPHA.TXT"));
  keys("End Enter");  // ZETA.TXT
  ASSERT_TRUE(wait_for("  ZETA.TXT"));
  keys("Escape");
  ASSERT_TRUE(wait_for("Receive Files from Corvantix"));
  keys("Enter");
  ASSERT_TRUE(wait_for("ZETA.TXT - overwrite (Y/N)?"));
  EXPECT_NE(screen_line(20).find("Receiving"), std::string::npos) << screen();
  EXPECT_EQ(list_row(screen_line(2)).rfind("\xE2\x88\x9A", 0), 0u) << screen_line(2);
  EXPECT_TRUE(holds(pc("ALPHA.TXT"), "alpha\n"));
  keys("y");
  EXPECT_TRUE(holds(pc("ZETA.TXT"), "zeta\n"));
  ASSERT_TRUE(wait_until_gone("Receive List"));
  EXPECT_FALSE(file_exists(pc("QXMENU.DQR")));
  EXPECT_FALSE(file_exists(pc("B.TXT")));
  keys("Escape");
  EXPECT_TRUE(wait_for("[exit 0]"));
}

TEST_F(QxmenuEndToEnd, EscLeavesEachStepWithoutRunningAnything) {
  put(pc("a.txt"), "alpha\n");
  put(hand("A.TXT"), "handheld's own\n");
  put(hand("Z.TXT"), "z\n");
  start_simulator();
  start_qxmenu();
  // Esc in the first pick: no confirmation, the main menu again.
  keys("Enter");
  ASSERT_TRUE(wait_for("a.txt"));
  keys("Escape");
  ASSERT_TRUE(wait_until_gone("Transmit List"));
  // Esc in the confirmation runs nothing.
  keys("Enter");
  ASSERT_TRUE(wait_for("a.txt"));
  keys("Enter");
  ASSERT_TRUE(wait_for("\\A.TXT"));
  keys("Escape");
  ASSERT_TRUE(wait_for("File Transmission"));
  keys("Escape");
  ASSERT_TRUE(wait_until_gone("Transmit List"));
  // Esc at QX's overwrite question inside the output window: that file is
  // left as it was.
  keys("Enter");
  ASSERT_TRUE(wait_for("a.txt"));
  keys("Enter");
  ASSERT_TRUE(wait_for("\\A.TXT"));
  keys("Escape");
  ASSERT_TRUE(wait_for("Transmit Files to Corvantix"));
  keys("Enter");
  ASSERT_TRUE(wait_for("A.TXT - overwrite (Y/N)?"));
  keys("Escape");
  // QX ended without sending it: the list says so until a key.
  ASSERT_TRUE(wait_for("Press any key"));
  EXPECT_EQ(list_row(screen_line(2)).rfind("X ", 0), 0u) << screen();
  keys("Enter");
  ASSERT_TRUE(wait_until_gone("Transmit List"));
  EXPECT_EQ(read_file(hand("A.TXT")), "handheld's own\n");
  // Esc in the receive pick before any name: no fetch.
  keys("Down Enter");
  ASSERT_TRUE(wait_for("Corvantix Files"));
  keys("Escape");
  ASSERT_TRUE(wait_until_gone("Receive List"));
  EXPECT_FALSE(file_exists(pc("Z.TXT")));
  EXPECT_FALSE(file_exists(pc("QXMENU.DQR")));
  // Esc in the main menu ends the program as Quit does.
  keys("Escape");
  EXPECT_TRUE(wait_for("[exit 0]"));
}

TEST_F(QxmenuEndToEnd, FetchesFromTheMasksSubfolderAndShowsTheDeclinedFileWithItsMarkUntilAKey) {
  ASSERT_EQ(::mkdir(hand("SUB").c_str(), 0755), 0);
  put(hand("SUB/INNER.DOC"), "inner\n");
  put(hand("SUB/OTHER.DOC"), "other, new\n");
  put(hand("SUB/THIRD.DOC"), "third\n");
  put(pc("OTHER.DOC"), "other, kept\n");
  start_simulator();
  start_qxmenu(quoted("SUB\\*.*"));
  keys("Down Enter");
  ASSERT_TRUE(wait_for("Corvantix Files"));
  keys("Enter Down Enter Down Enter Escape");
  ASSERT_TRUE(wait_for("Receive Files from Corvantix"));
  keys("Up Enter");
  ASSERT_TRUE(wait_for("OTHER.DOC - overwrite (Y/N)?"));
  keys("n");
  // The batch ends with the list, its marks and why OTHER.DOC was not
  // fetched, until a key.
  ASSERT_TRUE(wait_for("Press any key"));
  const std::vector<std::string> lines = terminal_->lines();
  EXPECT_NE(lines.at(0).find("Not Done"), std::string::npos) << screen();
  EXPECT_EQ(list_row(lines.at(1)).rfind("\xE2\x88\x9A INNER.DOC ", 0), 0u) << screen();  // √
  EXPECT_EQ(list_row(lines.at(2)).rfind("X OTHER.DOC ", 0), 0u);
  EXPECT_EQ(list_row(lines.at(3)).rfind("\xE2\x88\x9A THIRD.DOC ", 0), 0u);
  EXPECT_NE(lines.at(1).find("OTHER.DOC"), std::string::npos) << screen();
  EXPECT_NE(lines.at(2).find("OTHER.DOC - overwrite (Y/N)?"), std::string::npos) << screen();
  EXPECT_EQ(read_file(pc("INNER.DOC")), "inner\n");
  EXPECT_EQ(read_file(pc("THIRD.DOC")), "third\n");
  EXPECT_EQ(read_file(pc("OTHER.DOC")), "other, kept\n");
  keys("Enter");
  ASSERT_TRUE(wait_until_gone("Receive List"));
  EXPECT_TRUE(shows("QXMenu v1.1"));
  keys("Escape");
  EXPECT_TRUE(wait_for("[exit 0]"));
}

TEST_F(QxmenuEndToEnd, WithoutAHandheldTheListingShowsQxWaitingAndEscSaysThatNoneAnswered) {
  start_qxmenu();  // no simulator at the cable's other end
  keys("Down Enter");
  ASSERT_TRUE(wait_for("Waiting for connection ..."));
  EXPECT_NE(screen_line(1).find("Receiving"), std::string::npos) << screen();
  keys("Escape");
  ASSERT_TRUE(wait_for("No answer from the Corvantix."));
  EXPECT_TRUE(shows("Press any key"));
  keys("Enter");
  ASSERT_TRUE(wait_until_gone("Receive List"));
  EXPECT_TRUE(shows("QXMenu v1.1"));
  EXPECT_FALSE(file_exists(pc("QXMENU.DQR")));
  keys("Escape");
  EXPECT_TRUE(wait_for("[exit 0]"));
}

TEST_F(QxmenuEndToEnd, MaskEditorChangesWhatThePickerOffers) {
  put(pc("a.txt"), "a");
  put(pc("b.dat"), "b");
  start_qxmenu();
  keys("Down Down Enter");
  ASSERT_TRUE(wait_for("New Directory Mask"));
  EXPECT_TRUE(shows("Mask : *.*"));
  keys("BSpace BSpace BSpace");
  type("*.dat");
  keys("Escape");  // Esc keeps the old mask
  ASSERT_TRUE(wait_until_gone("New Directory Mask"));
  EXPECT_TRUE(shows("Directory Mask : *.*"));
  keys("Enter");  // the highlight is still on item 3
  ASSERT_TRUE(wait_for("New Directory Mask"));
  keys("BSpace BSpace BSpace");
  type("*.dat");
  keys("Enter");
  ASSERT_TRUE(wait_for("Directory Mask : *.dat"));
  keys("Up Up Enter");
  ASSERT_TRUE(wait_for("\\*.DAT "));
  EXPECT_TRUE(shows("b.dat"));
  EXPECT_FALSE(shows("a.txt"));
  keys("Escape");
  ASSERT_TRUE(wait_until_gone("Transmit List"));
  keys("Escape");
  EXPECT_TRUE(wait_for("[exit 0]"));
}

TEST_F(QxmenuEndToEnd, SignsOffWithTwoLinesOnTheScreenItStartedOnAndExitCodeZero) {
  start_qxmenu();
  EXPECT_FALSE(shows("before qxmenu")) << "the menu runs on the alternate screen";
  keys("End Enter");  // Quit
  ASSERT_TRUE(wait_for("[exit 0]"));
  const std::vector<std::string> lines = terminal_->lines();
  ASSERT_GE(lines.size(), 3u);
  EXPECT_EQ(lines[0], "before qxmenu");
  EXPECT_EQ(lines[1].rfind("QXMenu v1.1", 0), 0u) << screen();
  // The second line has no line end: the status follows on the same line.
  EXPECT_GT(lines[2].size(), std::string("[exit 0]").size());
  EXPECT_EQ(lines[2].substr(lines[2].size() - 8), "[exit 0]") << screen();
}

TEST_F(QxmenuEndToEnd, ScratchFileThatCannotBeReadEndsTheProgramWithItsErrorCode) {
  scratch_.dir("pc/QXMENU.DQR");  // a directory: access denied
  start_qxmenu();
  keys("Down Enter");
  ASSERT_TRUE(wait_for("[exit 5]"));
  EXPECT_TRUE(shows("Run-time I/O error 5 on QXMENU.DQR")) << screen();
  EXPECT_FALSE(shows("QXMenu v1.1")) << "no sign-off";
}

}  // namespace
