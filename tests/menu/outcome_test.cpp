// What QXMENU tells the user once QX has run: the mark of each run, the files
// not done and why, and what a listing that offers nothing (or not
// everything) means. On the screen model, with a stand-in for QX.
#include <gtest/gtest.h>
#include <sys/wait.h>

#include <cstdlib>
#include <filesystem>

#include "menu/list_windows.h"
#include "menu/main_menu.h"
#include "menu/qx_program.h"
#include "tests/menu/menu_fixture.h"
#include "tests/support/shell_command.h"

namespace {

using namespace menu_test;

constexpr unsigned char TICK = 0xFB;
constexpr unsigned char FAILURE_MARK = 'X';
constexpr unsigned char FAILURE_ATTRIBUTE = 0x0C;

bool is_main_menu(const kit::Screen& screen) { return cells(screen, 10, 25, 55).find("QXMenu v1.1") != std::string::npos; }

// Whether columns from to to of any row between top and bottom show text.
bool shows(const kit::Screen& screen, const std::string& text, int from = 1, int to = 80, int top = 1,
           int bottom = 25) {
  for (int row = top; row <= bottom; ++row) {
    if (cells(screen, row, from, to).find(text) != std::string::npos) return true;
  }
  return false;
}

// Answers Esc to a child's poll once the screen shows text; everything else
// goes to the script.
class EscWhenShown : public kit::Input {
 public:
  EscWhenShown(MenuInput& script, std::string text) : script_(script), text_(std::move(text)) {}
  bool next(kit::InputEvent& event, int timeout_ms) override {
    if (timeout_ms >= 0 && !sent_ && shows(kit::screen(), text_)) {
      seen_before_esc = kit::screen();
      sent_ = true;
      event = kit::InputEvent{KeyKind::Esc};
      return true;
    }
    return script_.next(event, timeout_ms);
  }
  bool sent() const { return sent_; }
  kit::Screen seen_before_esc;

 private:
  MenuInput& script_;
  std::string text_;
  bool sent_ = false;
};

// The stand-in for QX here: it logs its arguments; /L writes listing.txt to
// standard output and errors.txt to standard error and ends with the code in
// status.txt; /R of a name listed in refused.txt writes QX's failure and its
// summary and ends with 2, of any other name its success.
class OutcomeTest : public MenuTest {
 protected:
  void SetUp() override {
    MenuTest::SetUp();
    const std::string log = scratch_ / "qx.log";
    scratch_.file("bin/qx",
                  "#!/bin/sh\n"
                  "for a in \"$@\"; do printf '[%s]' \"$a\"; done >> " + log + "\n"
                  "echo >> " + log + "\n"
                  "cd " + scratch_.path() + "\n"
                  "case \"$1\" in\n"
                  "  /R) if grep -qxF \"$2\" refused.txt; then\n"
                  "        printf 'Receiving %s - Failed: File could not be opened\\r\\n' \"$2\"\n"
                  "        printf '\\t   0 files of   1 transferred\\r\\n'; exit 2\n"
                  "      fi\n"
                  "      printf 'Receiving %s... successful\\r\\n\\t   1 file of    1 transferred\\r\\n' \"$2\" ;;\n"
                  "  *) cat listing.txt; cat errors.txt >&2; exit $(cat status.txt) ;;\n"
                  "esac\n",
                  0755);
    scratch_.file("refused.txt", "");
    scratch_.file("errors.txt", "");
    scratch_.file("status.txt", "0");
  }
  int run_menu() { return qxmenu::run_main_menu(state_); }
  qxmenu::MenuState state_;
};

std::vector<std::string> numbered_names(int count) {
  std::vector<std::string> names;
  for (int i = 1; i <= count; ++i) names.push_back("N" + std::to_string(1000 + i) + ".TXT");
  return names;
}

TEST_F(OutcomeTest, EachRunIsMarkedByItsExitCodeAndTheFilesNotDoneStayWithTheirReasonsUntilAKey) {
  listing(listing_of({"A.TXT", "B.TXT", "C.TXT"}, "\t   3 files found"));
  scratch_.file("refused.txt", "B.TXT\n");
  MenuInput& input = script({key(KeyKind::Down), key(KeyKind::Enter),                         // Receive
                             key(KeyKind::Enter), key(KeyKind::Down), key(KeyKind::Enter),    // A.TXT, B.TXT
                             key(KeyKind::Down), key(KeyKind::Enter), key(KeyKind::Esc),      // C.TXT
                             key(KeyKind::Up), key(KeyKind::Enter),                           // Receive Files
                             key(KeyKind::Enter),                                             // the report
                             key(KeyKind::Esc)});
  run_menu();
  EXPECT_TRUE(input.used_up());
  EXPECT_EQ(qx_log(), "[*.*][/L]\n[/R][A.TXT]\n[/R][B.TXT]\n[/R][C.TXT]\n");
  const kit::Screen& report = input.waits_seen[input.waits_seen.size() - 2];
  // The marks in column 1 of the list window: the refused file's is a
  // failure's, and no output window covers any of them.
  EXPECT_EQ(report.at(46, 2).ch, TICK);
  EXPECT_EQ(report.at(46, 2).attribute, 0x07);
  EXPECT_EQ(report.at(46, 3).ch, FAILURE_MARK);
  EXPECT_EQ(report.at(46, 3).attribute, FAILURE_ATTRIBUTE);
  EXPECT_EQ(report.at(46, 4).ch, TICK);
  EXPECT_FALSE(shows(report, "Receiving", 1, 80, 20, 20));
  // Beside the list: the file and QX's reason, not its summary line; the
  // key is named in the frame.
  EXPECT_TRUE(shows(report, "Not Done", 1, 44, 1, 1));
  EXPECT_EQ(cells(report, 2, 2, 6), "B.TXT");
  EXPECT_EQ(cells(report, 3, 2, 44).substr(0, 42), "  Receiving B.TXT - Failed: File could not");
  EXPECT_FALSE(shows(report, "transferred", 1, 44));
  EXPECT_FALSE(shows(report, "A.TXT", 1, 44));
  EXPECT_TRUE(shows(report, qxmenu::KEY_TEXT, 1, 44, 19, 19));
  EXPECT_TRUE(is_main_menu(input.waits_seen.back()));
}

TEST_F(OutcomeTest, ABatchThatWentWellReturnsToTheMainMenuAtOnce) {
  listing(listing_of({"A.TXT", "B.TXT"}, "\t   2 files found"));
  MenuInput& input = script({key(KeyKind::Down), key(KeyKind::Enter), key(KeyKind::Enter), key(KeyKind::Down),
                             key(KeyKind::Enter), key(KeyKind::Esc), key(KeyKind::Up), key(KeyKind::Enter),
                             key(KeyKind::Esc)});
  run_menu();
  EXPECT_TRUE(input.used_up());
  EXPECT_EQ(input.waits_after_end, 0);
  EXPECT_EQ(qx_log(), "[*.*][/L]\n[/R][A.TXT]\n[/R][B.TXT]\n");
  EXPECT_TRUE(is_main_menu(input.waits_seen.back()));
  EXPECT_EQ(input.polls_seen.back().at(46, 2).ch, TICK);
}

TEST_F(OutcomeTest, AListingWithNothingToOfferSaysSoWithQxsOwnLinesUntilAKey) {
  const struct {
    const char* name;
    std::string listing;
    std::string errors;
    const char* status;
    const char* qx_said;
    const char* said;
  } cases[] = {
      {"nothing matches", listing_of({}, "\t   0 files found"), "", "0", "0 files found", "Nothing to receive."},
      {"the mask's path does not exist", listing_of({}, "") + "Path not found", "", "0", "Path not found",
       "Nothing to receive."},
      {"a folder that cannot be read", listing_of({}, "") + "Access denied", "", "0", "Access denied",
       "Nothing to receive."},
      {"no name that QX can be given", listing_of({"TWO WORDS"}, "\t   1 file found"), "", "0", "TWO WORDS",
       "Nothing to receive."},
      {"QX cannot open the port", "", "QX: printer port /dev/parport0: cannot open it\n", "2",
       "QX: printer port /dev/parport0:", "QX ended with exit code 2."},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    listing(c.listing);
    scratch_.file("errors.txt", c.errors);
    scratch_.file("status.txt", c.status);
    MenuInput& input = script({key(KeyKind::Down), key(KeyKind::Enter), key(KeyKind::Enter), key(KeyKind::Esc)});
    run_menu();
    EXPECT_TRUE(input.used_up());
    ASSERT_EQ(input.waits_seen.size(), 4u);  // Down, Enter, the listing window, the main menu again
    const kit::Screen& said = input.waits_seen[2];
    EXPECT_TRUE(shows(said, "Receiving", 1, 40, 1, 1));
    EXPECT_TRUE(shows(said, c.qx_said, 1, 40)) << c.qx_said;
    EXPECT_TRUE(shows(said, c.said, 1, 40)) << c.said;
    EXPECT_FALSE(shows(said, std::string(c.qx_said) + c.said, 1, 40)) << "on a line of its own";
    EXPECT_TRUE(shows(said, qxmenu::KEY_TEXT, 1, 40, 25, 25));
    EXPECT_TRUE(is_main_menu(input.waits_seen[3]));
    std::remove((scratch_ / "qx.log").c_str());
  }
}

TEST_F(OutcomeTest, TheListingShowsQxsStatusWhileItWaitsAndEscEndsTheWaitAsNoAnswer) {
  // QX waits for the handheld until a key comes, then lists nothing.
  const std::string clear = "\\r" + std::string(39, ' ') + "\\r";
  scratch_.file("bin/qx",
                "#!/bin/sh\n"
                "printf '" + clear + "Waiting for connection ...'\n"
                "timeout 60 dd bs=1 count=1 >/dev/null 2>&1\n"
                "printf '" + clear + "\\t   0 files found\\r\\n'\n",
                0755);
  MenuInput& menu_keys = script({key(KeyKind::Down), key(KeyKind::Enter), key(KeyKind::Enter), key(KeyKind::Esc)});
  EscWhenShown input(menu_keys, "Waiting for connection ...");
  kit::set_input(&input);
  run_menu();
  ASSERT_TRUE(input.sent()) << "the status never showed while QX waited";
  EXPECT_TRUE(shows(input.seen_before_esc, "Receiving", 1, 40, 1, 1));
  EXPECT_TRUE(shows(input.seen_before_esc, "Waiting for connection ...", 1, 40));
  EXPECT_TRUE(menu_keys.used_up());
  ASSERT_EQ(menu_keys.waits_seen.size(), 4u);
  EXPECT_TRUE(shows(menu_keys.waits_seen[2], "No answer from the Corvantix.", 1, 40));
  EXPECT_TRUE(is_main_menu(menu_keys.waits_seen[3]));
}

TEST_F(OutcomeTest, All200NamesAreOfferedAndALongerListingSaysItWasCut) {
  const struct {
    int names;
    bool cut;
  } cases[] = {{200, false}, {251, true}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.names);
    listing(listing_of(numbered_names(c.names), "\t " + std::to_string(c.names) + " files found"));
    std::vector<Step> keys{key(KeyKind::Down), key(KeyKind::Enter)};
    if (c.cut) keys.push_back(key(KeyKind::Enter));  // the listing window that says so
    keys = keys + std::vector<Step>{key(KeyKind::End), key(KeyKind::Enter), key(KeyKind::Esc), key(KeyKind::Esc),
                                    key(KeyKind::Esc)};
    MenuInput& input = script(keys);
    run_menu();
    EXPECT_TRUE(input.used_up());
    EXPECT_EQ(state_.chosen_files, std::vector<std::string>{"N1200.TXT"});
    const kit::Screen& listing_window = input.waits_seen[2];
    EXPECT_EQ(shows(listing_window, "The listing had 251 names; the first", 1, 40), c.cut);
    EXPECT_EQ(shows(listing_window, qxmenu::KEY_TEXT, 1, 40, 25, 25), c.cut);
    std::remove((scratch_ / "qx.log").c_str());
  }
}

TEST_F(OutcomeTest, NamesListedForAMaskWithADirectoryAreFetchedWithIt) {
  listing(listing_of({"INNER.DOC"}, "\t   1 file found"));
  state_.command_word = "SUB\\*.*";
  MenuInput& input = script({key(KeyKind::Down), key(KeyKind::Enter), key(KeyKind::Enter), key(KeyKind::Esc),
                             key(KeyKind::Up), key(KeyKind::Enter), key(KeyKind::Esc)});
  run_menu();
  EXPECT_TRUE(input.used_up());
  EXPECT_EQ(qx_log(), "[SUB\\*.*][/L]\n[/R][SUB\\INNER.DOC]\n");
  EXPECT_EQ(cells(input.waits_seen[4], 2, 46, 57), "  INNER.DOC ");
}

// A user's own QX.COM (in a language of their own) in a folder that PATH
// names before qxmenu's folder is the QX that qxmenu runs; on PATH without
// qxmenu's folder, only a qx counts, after the QX beside qxmenu.
TEST(QxLookup, AUserCopyOnPathBeforeQxmenusOwnFolderIsTaken) {
  test_support::ScratchDir scratch;
  scratch.dir("own");
  const std::string copy = scratch / "own/QX.COM";
  test_support::write_file(copy, "#!/bin/sh\n", 0755);
  const std::string own_folder = std::filesystem::read_symlink("/proc/self/exe").parent_path();
  const std::string saved = std::getenv("PATH") != nullptr ? std::getenv("PATH") : "";
  qxmenu::use_qx_program("");
  ::setenv("PATH", (scratch / "own:" + own_folder).c_str(), 1);
  EXPECT_EQ(qxmenu::find_qx_program(), copy);
  ::setenv("PATH", (scratch / "own").c_str(), 1);
  EXPECT_EQ(qxmenu::find_qx_program(), "");
  ::setenv("PATH", saved.c_str(), 1);
}

// qxmenu alone in a folder, with a PATH that holds no qx.
TEST(QxmenuWithoutQx, SaysWhereItLookedOnStandardErrorAndEndsWithExitCode1) {
  test_support::ScratchDir scratch;
  scratch.dir("alone");
  scratch.dir("empty");
  const std::string qxmenu = scratch / "alone/qxmenu";
  test_support::write_file(qxmenu, read_file(std::string(QX_BIN_DIR) + "/qxmenu"), 0755);
  const std::string command = "PATH=" + test_support::quoted(scratch / "empty") + " " +
                              test_support::quoted(qxmenu) + " 2>" + test_support::quoted(scratch / "errors") +
                              " </dev/null; echo \"[exit $?]\"";
  EXPECT_EQ(test_support::output_of(command), "[exit 1]\n") << "nothing but the exit code on standard output";
  const std::string errors = read_file(scratch / "errors");
  EXPECT_EQ(errors.rfind("qxmenu: cannot find QX; looked for ", 0), 0u) << errors;
  EXPECT_NE(errors.find(scratch / "alone/QX.COM"), std::string::npos) << errors;
  EXPECT_NE(errors.find(scratch / "empty"), std::string::npos) << errors;
}

}  // namespace
