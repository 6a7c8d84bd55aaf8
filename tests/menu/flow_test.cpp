#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include "menu/list_windows.h"
#include "menu/listing_file.h"
#include "menu/main_menu.h"
#include "tests/menu/menu_fixture.h"

namespace {

using namespace menu_test;

constexpr unsigned char HIGHLIGHT = 0x70;
constexpr unsigned char TICK = 0xFB;

// The item of the main menu (rows 11 to 14) that is highlighted, 0 for none.
int main_highlight(const kit::Screen& screen) {
  for (int item = 1; item <= 4; ++item) {
    if (screen.cells[10 + item - 1][25].attribute == HIGHLIGHT) return item;
  }
  return 0;
}

bool is_main_menu(const kit::Screen& screen) { return cells(screen, 10, 25, 55).find("QXMenu v1.1") != std::string::npos; }

// The text in the list window's row (columns 46 to 79 of screen row row + 1).
std::string list_row(const kit::Screen& screen, int row) {
  std::string text = cells(screen, row + 1, 46, 79);
  text.erase(text.find_last_not_of(' ') + 1);
  return text;
}

class FlowTest : public MenuTest {
 protected:
  int run_menu() { return qxmenu::run_main_menu(state_); }
  qxmenu::MenuState state_;
};

TEST_F(FlowTest, MainMenuIsFramedAndHeadedAndEscEndsItWithTheScreenAsBefore) {
  for (int row = 1; row <= kit::SCREEN_ROWS; ++row) {
    for (int column = 1; column <= kit::SCREEN_COLUMNS; ++column) kit::screen().put(column, row, '#', 0x1F);
  }
  const kit::Screen before = kit::screen();
  MenuInput& input = script({});
  EXPECT_EQ(run_menu(), qxmenu::EXIT_NORMAL);
  ASSERT_EQ(input.waits_seen.size(), 1u);
  const kit::Screen& menu = input.waits_seen[0];
  EXPECT_EQ(cells(menu, 10, 25, 55), "\xD5\xCD\xCD\xCD\xCD\xCD\xCD\xCD\xCD\xCDQXMenu v1.1\xCD\xCD\xCD\xCD\xCD\xCD\xCD\xCD\xCD\xB8");
  EXPECT_EQ(cells(menu, 11, 25, 55), "\xB3Transmit to Corvantix        \xB3");
  EXPECT_EQ(cells(menu, 12, 25, 55), "\xB3Receive from Corvantix       \xB3");
  EXPECT_EQ(cells(menu, 13, 25, 55), "\xB3" "Directory Mask : *.*         \xB3");
  EXPECT_EQ(cells(menu, 14, 25, 55), "\xB3Quit                         \xB3");
  EXPECT_EQ(static_cast<unsigned char>(menu.row_text(15)[24]), 0xD4);  // four items: rows 10 to 15
  EXPECT_EQ(cells(menu, 16, 25, 55), std::string(31, '#'));
  EXPECT_EQ(main_highlight(menu), 1);
  for (int row = 1; row <= kit::SCREEN_ROWS; ++row) EXPECT_EQ(row_text(kit::screen(), row), row_text(before, row));
  EXPECT_EQ(kit::current_window(), nullptr);
}

TEST_F(FlowTest, MaskEditorTakesTheTypedMaskOnEnterAndKeepsTheOldOneOnEsc) {
  const std::vector<Step> clear_field{key(KeyKind::Backspace), key(KeyKind::Backspace), key(KeyKind::Backspace)};
  MenuInput& input = script(std::vector<Step>{key(KeyKind::Down), key(KeyKind::Down), key(KeyKind::Enter)} +
                            clear_field + typed("*.TXT") + std::vector<Step>{key(KeyKind::Enter)} +
                            std::vector<Step>{key(KeyKind::Enter)} + typed("XYZ") +
                            std::vector<Step>{key(KeyKind::Esc), key(KeyKind::Down), key(KeyKind::Enter)});
  EXPECT_EQ(run_menu(), qxmenu::EXIT_NORMAL);
  EXPECT_TRUE(input.used_up());
  EXPECT_EQ(state_.directory_mask, "*.TXT");
  const kit::Screen& editor = input.waits_seen[3];
  EXPECT_NE(cells(editor, 16, 1, 80).find("New Directory Mask"), std::string::npos);
  EXPECT_EQ(cells(editor, 17, 1, 13), "\xB3 Mask : *.* ");
  // Back in the main menu on item 3, which shows the new mask.
  const kit::Screen& after_enter = input.waits_seen[3 + 3 + 5 + 1];
  ASSERT_TRUE(is_main_menu(after_enter));
  EXPECT_EQ(main_highlight(after_enter), 3);
  EXPECT_EQ(cells(after_enter, 13, 26, 47), "Directory Mask : *.TXT");
  // After Esc the mask is the same; the main menu again opens on item 3.
  const kit::Screen& after_esc = input.waits_seen.back();
  EXPECT_EQ(main_highlight(after_esc), 4);  // Down from 3
  EXPECT_EQ(cells(after_esc, 13, 26, 47), "Directory Mask : *.TXT");
}

TEST_F(FlowTest, MaskFieldTakesSixtyFourCharacters) {
  const std::vector<Step> clear_field{key(KeyKind::Backspace), key(KeyKind::Backspace), key(KeyKind::Backspace)};
  script(std::vector<Step>{key(KeyKind::Down), key(KeyKind::Down), key(KeyKind::Enter)} + clear_field +
         typed(std::string(64, 'a') + "b") + std::vector<Step>{key(KeyKind::Enter), key(KeyKind::Esc)});
  run_menu();
  EXPECT_EQ(state_.directory_mask, std::string(64, 'a'));
}

TEST_F(FlowTest, TransmitRunsQxOncePerPickedFileInTheOutputWindowAndTicksItOff) {
  pc_file("a.txt", "aaa");
  pc_file("b.txt", "bbb");
  MenuInput& input = script({key(KeyKind::Enter),                       // Transmit
                             key(KeyKind::Enter),                       // a.txt, the first file
                             key(KeyKind::Down), key(KeyKind::Enter),   // b.txt
                             key(KeyKind::Enter),                       // b.txt again: added once
                             key(KeyKind::Esc),                         // picking ends
                             key(KeyKind::Enter),                       // Transmit Files to Corvantix
                             key(KeyKind::Esc)});                       // main menu: leave
  EXPECT_EQ(run_menu(), qxmenu::EXIT_NORMAL);
  EXPECT_TRUE(input.used_up());
  const std::string log = qx_log();
  const std::size_t a = log.find("[/T][C:\\");
  ASSERT_NE(a, std::string::npos) << log;
  const std::string line_a = log.substr(a, log.find('\n') - a);
  const std::string line_b = log.substr(log.find('\n') + 1, log.rfind('\n') - log.find('\n') - 1);
  EXPECT_EQ(line_a.substr(line_a.size() - 7), "\\A.TXT]");
  EXPECT_EQ(line_b.substr(0, 8), "[/T][C:\\");
  EXPECT_EQ(line_b.substr(line_b.size() - 7), "\\B.TXT]");
  EXPECT_EQ(std::count(log.begin(), log.end(), '\n'), 2) << log;

  // The confirmation menu over the list window with the two names.
  const kit::Screen& confirm = input.waits_seen[6];
  EXPECT_NE(cells(confirm, 1, 45, 80).find("Transmit List"), std::string::npos);
  EXPECT_EQ(list_row(confirm, 1).substr(0, 4), "  C:");
  EXPECT_EQ(list_row(confirm, 1).substr(list_row(confirm, 1).size() - 6), "\\A.TXT");
  EXPECT_EQ(list_row(confirm, 2).substr(list_row(confirm, 2).size() - 6), "\\B.TXT");
  EXPECT_EQ(list_row(confirm, 3), "");
  EXPECT_EQ(cells(confirm, 10, 25, 55).find("File Transmission"), 7u);
  EXPECT_EQ(cells(confirm, 11, 26, 52), "Transmit Files to Corvantix");
  EXPECT_EQ(cells(confirm, 12, 26, 48), "Abort File Transmission");
  EXPECT_EQ(confirm.cells[10][25].attribute, HIGHLIGHT);

  // While the second file runs: the first one ticked, the output window on
  // rows 20 to 25 headed "Transmitting".
  ASSERT_FALSE(input.polls_seen.empty());
  const kit::Screen& running = input.polls_seen.back();
  EXPECT_EQ(running.cells[1][45].ch, TICK);
  EXPECT_EQ(running.cells[2][45].ch, ' ');
  EXPECT_NE(cells(running, 20, 1, 80).find("Transmitting"), std::string::npos);
  EXPECT_EQ(cells(running, 21, 1, 1), "\xB3");
  // Everything erased at the end.
  EXPECT_EQ(kit::current_window(), nullptr);
  EXPECT_TRUE(is_main_menu(input.waits_seen.back()));
  EXPECT_EQ(main_highlight(input.waits_seen.back()), 1);
}

// QX never sends hidden or system files (a Linux dot-file, a FIFO), so the
// picker does not offer them: only the ordinary file is there to pick, and
// the hidden folder to move into.
TEST_F(FlowTest, ThePickerOffersNoFileThatQxWouldNotSend) {
  pc_file(".profile");
  pc_file("a.txt");
  scratch_.dir("pc/.config");
  ASSERT_EQ(::mkfifo((scratch_ / "pc/pipe").c_str(), 0600), 0);
  MenuInput& input = script({key(KeyKind::Enter),   // Transmit
                             key(KeyKind::Esc),     // picking ends with nothing picked
                             key(KeyKind::Esc)});   // main menu: leave
  EXPECT_EQ(run_menu(), qxmenu::EXIT_NORMAL);
  const kit::Screen& picker = input.waits_seen[1];
  std::string shown;
  for (int row = 1; row <= 25; ++row) shown += row_text(picker, row) + "\n";
  EXPECT_NE(shown.find("a.txt"), std::string::npos) << shown;
  EXPECT_NE(shown.find("CON"), std::string::npos) << shown;
  EXPECT_EQ(shown.find("profile"), std::string::npos) << shown;
  EXPECT_EQ(shown.find("pipe"), std::string::npos) << shown;
}

TEST_F(FlowTest, AbortInTheConfirmationRunsNothingAndTheMainMenuOpensOnReceive) {
  pc_file("a.txt");
  MenuInput& input = script({key(KeyKind::Enter), key(KeyKind::Enter), key(KeyKind::Esc),
                             key(KeyKind::Down), key(KeyKind::Enter), key(KeyKind::Esc)});
  run_menu();
  EXPECT_TRUE(input.used_up());
  EXPECT_EQ(qx_log(), "");
  EXPECT_TRUE(is_main_menu(input.waits_seen.back()));
  EXPECT_EQ(main_highlight(input.waits_seen.back()), 2);
}

TEST_F(FlowTest, PickerFailureOrANewFileEndsThePickingAndStaysUntilAKey) {
  const struct {
    const char* mask;
    const char* said;
  } cases[] = {{"NODIR\\*.*", "Path not found"}, {"new.txt", "\\NEW.TXT is a ne"}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.mask);
    state_ = qxmenu::MenuState{};
    state_.command_word = c.mask;
    MenuInput& input = script({key(KeyKind::Enter), key(KeyKind::Enter), key(KeyKind::Esc)});
    run_menu();
    EXPECT_TRUE(input.used_up());
    // No picker, no confirmation: the list window with the failure and the
    // key in its frame, then the main menu again.
    ASSERT_EQ(input.waits_seen.size(), 3u);
    const kit::Screen& said = input.waits_seen[1];
    EXPECT_NE(cells(said, 1, 45, 80).find("Transmit List"), std::string::npos);
    EXPECT_NE(list_row(said, 1).find(c.said), std::string::npos) << list_row(said, 1);
    EXPECT_NE(cells(said, 25, 45, 80).find(qxmenu::KEY_TEXT), std::string::npos) << cells(said, 25, 45, 80);
    EXPECT_TRUE(is_main_menu(input.waits_seen[2]));
    EXPECT_EQ(qx_log(), "");
  }
}

TEST_F(FlowTest, PickerFailureIsWrittenIntoTheListWindowAtItsTextCursor) {
  scratch_.dir("pc/SUB");
  pc_file("SUB/a.txt");
  pc_file("SUB/b.txt");
  state_.command_word = "SUB\\a.txt";  // an existing file: taken at once, then SUB is listed
  const auto remove_sub = [this] {
    ASSERT_EQ(::unlink(pc("SUB/a.txt").c_str()), 0);
    ASSERT_EQ(::unlink(pc("SUB/b.txt").c_str()), 0);
    ASSERT_EQ(::rmdir(pc("SUB").c_str()), 0);
  };
  // b.txt is picked from the list on the screen; then SUB is gone.
  MenuInput& input = script({key(KeyKind::Enter), key(KeyKind::Down), key_after(KeyKind::Enter, remove_sub),
                             key(KeyKind::Esc), key(KeyKind::Esc)});
  run_menu();
  EXPECT_TRUE(input.used_up());
  const kit::Screen& confirm = input.waits_seen[3];
  EXPECT_NE(cells(confirm, 10, 25, 55).find("File Transmission"), std::string::npos);
  EXPECT_EQ(list_row(confirm, 1).substr(0, 14), "Path not found");
  EXPECT_EQ(list_row(confirm, 2).substr(list_row(confirm, 2).size() - 10), "\\SUB\\B.TXT");
  EXPECT_EQ(qx_log(), "");
}

TEST_F(FlowTest, CommandWordReplacesTheMaskWhenAListStarts) {
  pc_file("a.txt");
  pc_file("b.dat");
  state_.command_word = "*.DAT";
  MenuInput& input = script({key(KeyKind::Esc), key(KeyKind::Enter), key(KeyKind::Esc)});
  // First wait: the main menu still shows *.*; the Esc ends at once.
  run_menu();
  ASSERT_EQ(input.waits_seen.size(), 1u);
  EXPECT_EQ(cells(input.waits_seen[0], 13, 26, 45), "Directory Mask : *.*");
  MenuInput& again = script({key(KeyKind::Enter), key(KeyKind::Esc), key(KeyKind::Esc)});
  run_menu();
  const kit::Screen& picker = again.waits_seen[1];
  EXPECT_NE(row_text(picker, 1).find("\\*.DAT "), std::string::npos) << row_text(picker, 1);
  EXPECT_NE(row_text(picker, 3).find("b.dat"), std::string::npos);  // below ".."
  EXPECT_EQ(cells(again.waits_seen[2], 13, 26, 47), "Directory Mask : *.DAT");
}

TEST_F(FlowTest, LetterSearchWorksInTheMainMenuOnlyAfterAListRan) {
  MenuInput& input = script({letter('q'), key(KeyKind::Enter), key(KeyKind::Esc), letter('q'), key(KeyKind::Enter)});
  EXPECT_EQ(run_menu(), qxmenu::EXIT_NORMAL);
  EXPECT_TRUE(input.used_up());
  EXPECT_EQ(main_highlight(input.waits_seen[1]), 1);  // "q" did not move it
  EXPECT_EQ(main_highlight(input.waits_seen[4]), 4);  // after the list: on Quit
  EXPECT_EQ(input.waits_after_end, 0);                // Enter on Quit ended it
}

TEST_F(FlowTest, ReceiveListsThroughQxSortsThePickAndFetchesEachName) {
  listing(listing_of({"ZETA.TXT", "alpha.txt", "ABC", "AB", "TWO WORDS", "A/B"}, "\t   6 files found"));
  MenuInput& input = script({key(KeyKind::Down), key(KeyKind::Enter),   // Receive
                             key(KeyKind::Enter),                       // AB
                             key(KeyKind::Down), key(KeyKind::Enter),   // ABC
                             key(KeyKind::Enter),                       // ABC again: added once
                             key(KeyKind::Esc),                         // picking ends
                             key(KeyKind::Up), key(KeyKind::Enter),     // Receive Files from Corvantix
                             key(KeyKind::Esc)});
  EXPECT_EQ(run_menu(), qxmenu::EXIT_NORMAL);
  EXPECT_TRUE(input.used_up());
  EXPECT_EQ(qx_log(), "[*.*][/L]\n[/R][AB]\n[/R][ABC]\n");
  EXPECT_FALSE(test_support::file_exists(pc("QXMENU.DQR"))) << "the scratch file is deleted";

  // The pick window: rows 5 to 10 for four names, sorted byte by byte; the
  // names that could not reach QX whole are not offered.
  const kit::Screen& pick = input.waits_seen[2];
  EXPECT_NE(cells(pick, 5, 5, 25).find("Corvantix Files"), std::string::npos);
  EXPECT_EQ(cells(pick, 6, 6, 24), "AB                 ");
  EXPECT_EQ(cells(pick, 7, 6, 24), "ABC                ");
  EXPECT_EQ(cells(pick, 8, 6, 24), "ZETA.TXT           ");
  EXPECT_EQ(cells(pick, 9, 6, 24), "alpha.txt          ");
  EXPECT_EQ(static_cast<unsigned char>(pick.row_text(10)[4]), 0xD4);
  EXPECT_EQ(pick.cells[5][5].attribute, HIGHLIGHT);
  EXPECT_NE(cells(pick, 1, 45, 80).find("Receive List"), std::string::npos);

  // The confirmation starts on the number of the last highlighted name (2).
  const kit::Screen& confirm = input.waits_seen[7];
  EXPECT_EQ(cells(confirm, 11, 26, 53), "Receive Files from Corvantix");
  EXPECT_EQ(cells(confirm, 12, 26, 45), "Abort File Reception");
  EXPECT_EQ(confirm.cells[11][25].attribute, HIGHLIGHT);
  EXPECT_EQ(list_row(confirm, 1), "  AB");
  EXPECT_EQ(list_row(confirm, 2), "  ABC");

  const kit::Screen& running = input.polls_seen.back();
  EXPECT_EQ(running.cells[1][45].ch, TICK);
  EXPECT_EQ(running.cells[2][45].ch, ' ');
  EXPECT_NE(cells(running, 20, 1, 80).find("Receiving"), std::string::npos);
}

TEST_F(FlowTest, ScratchFileThatCannotBeReadEndsTheProgramWithItsErrorCode) {
  // A directory in the scratch file's place: QX's output cannot go there,
  // and it cannot be read as a file.
  scratch_.dir("pc/QXMENU.DQR");
  script({key(KeyKind::Down), key(KeyKind::Enter)});
  try {
    run_menu();
    ADD_FAILURE() << "no I/O error";
  } catch (const qxmenu::ListingFileError& failure) {
    EXPECT_GT(failure.dos_code, 0);
  }
  EXPECT_EQ(kit::current_window(), nullptr) << "the list's windows are gone";
}

}  // namespace
