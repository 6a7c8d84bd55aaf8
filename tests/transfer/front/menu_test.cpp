// The one-key menu driven on a pseudo-terminal: keys typed, the screen read.
#include <signal.h>
#include <termios.h>

#include <gtest/gtest.h>

#include "tests/support/wait_for.h"
#include "tests/transfer/front/front_support.h"

namespace {

using front_test::PtySession;
using front_test::ScratchDir;

// The literal is split because a hex escape takes in every hex digit after it, so the 7 would
// become part of \x1b.
const std::string HIDE = "\x1b" "7\x1b[?25l";  // the menu awaits a key
const std::string SHOW = "\x1b" "8\x1b[?25h";
const std::string KEY_LETTER = "\x1b[0;7m";
const std::string INSERT = "\x1b[2~", DELETE = "\x1b[3~", PAGE_DOWN = "\x1b[6~", DOWN = "\x1b[B";
const std::string F1 = "\x1bOP", F4 = "\x1bOS", F5 = "\x1b[15~";
const std::string ALT_Z = "\x1bz";  // Esc and z at once

// Lets the tests write expected text with \n alone, however many carriage returns the terminal
// output carries.
std::string without_cr(std::string text) {
  std::erase(text, '\r');
  return text;
}

// The letters the menu line shows highlighted, in order.
std::string highlighted(const std::string& screen) {
  std::string letters;
  // Output accumulates, so each drawing of the menu adds its letters again: two English menus give
  // TRSLQTRSLQ.
  for (std::size_t at = screen.find(KEY_LETTER); at != std::string::npos; at = screen.find(KEY_LETTER, at + 1))
    letters += screen[at + KEY_LETTER.size()];
  return letters;
}

// All three flags must be on again; with any of them off, the shell that follows would lack line
// editing, echo or signal keys.
bool is_restored(const struct termios& t) { return (t.c_lflag & ICANON) && (t.c_lflag & ECHO) && (t.c_lflag & ISIG); }

struct KeyCase {
  std::string language;  // the switch the copy was changed with; "" German
  std::string keys;      // ignored keys, then the choice
  std::string prompt;
  std::string letters;
};

TEST(Menu, KeysOfEveryLanguage) {
  // Each of these sequences starts with the Esc byte, which typed alone leaves the menu, so the
  // menu must recognise them whole to ignore them.
  const std::string ignored_everywhere = INSERT + DELETE + PAGE_DOWN + F1 + F5 + ALT_Z;
  // DOWN ends in B and F4 in S. Both are German menu letters and S is an English one, so a menu
  // that took the bytes singly could start an operation; the French letters contain neither. The
  // plain letters x, and T and t in German, check that a letter outside the current language's set
  // is ignored too.
  const std::vector<KeyCase> cases = {
      {"/e", ignored_everywhere + DOWN + F4 + "xt", "Transmit which PC files?: ", "TRSLQ"},
      {"/e", "T", "Transmit which PC files?: ", "TRSLQ"},
      {"/e", "r", "Receive which Corvantix files?: ", "TRSLQ"},
      {"/e", "L", "Directory of what on Corvantix?: ", "TRSLQ"},
      {"", ignored_everywhere + DOWN + F4 + "Tts", "Welche PC Dateien senden?: ", "SEBLV"},
      {"", "E", "Welche Corvantix Dateien empfangen?: ", "SEBLV"},
      {"", "l", "Corvantix Verzeichnis?: ", "SEBLV"},
      {"/f", ignored_everywhere + "t", "Fichiers à transmettre?    : ", "TRECQ"},
      {"/f", "R", "Fichiers à recevoir? : ", "TRECQ"},
      {"/f", "lc", "Répertoire sur Corvantix?: ", "TRECQ"},
  };
  for (const KeyCase& c : cases) {
    SCOPED_TRACE("language " + c.language + ", keys " + c.keys);
    ScratchDir dir;
    PtySession qx(front_test::program_copy(dir.path(), c.language), {}, dir.path());
    ASSERT_TRUE(qx.wait_for(HIDE));
    qx.type(c.keys);
    ASSERT_TRUE(qx.wait_for(c.prompt));
    // The choice is the first thing the menu acted on: no key before it left
    // the menu or started an operation.
    EXPECT_NE(without_cr(qx.output()).find(SHOW + "\n" + c.prompt), std::string::npos);
    qx.type("\r");  // an empty answer goes back to the menu
    // The count includes the showing before the choice, so 2 means that the menu has come back.
    ASSERT_TRUE(qx.wait_for(HIDE, 2));
    qx.type("\x1b");
    EXPECT_EQ(qx.wait_exit(), 0);
    // The menu was drawn twice, before the choice and after the empty answer.
    EXPECT_EQ(highlighted(qx.output()), c.letters + c.letters);
    EXPECT_TRUE(is_restored(qx.settings()));
  }
}

// The menu line with its five key letters in reverse video, the rest normal.
TEST(Menu, MenuLineHighlightsTheFirstLetters) {
  ScratchDir dir;
  PtySession qx(front_test::program_copy(dir.path(), "/e"), {}, dir.path());
  ASSERT_TRUE(qx.wait_for(HIDE));
  EXPECT_NE(without_cr(qx.output()).find("Press the first letter of the option you require\n"), std::string::npos);
  // HIDE is part of the expected text, so nothing may come between the last word and the wait for
  // a key.
  const std::string line = "  \x1b[0;7mT\x1b[0mransmit  \x1b[0;7mR\x1b[0meceive  \x1b[0;7mS\x1b[0merver  "
                           "\x1b[0;7mL\x1b[0mist  \x1b[0;7mQ\x1b[0muit" + HIDE;
  EXPECT_NE(qx.output().find(line), std::string::npos);
  qx.type("q");
  EXPECT_EQ(qx.wait_exit(), 0);
}

TEST(Menu, PendingArgumentServesTheFirstTransmitOnly) {
  ScratchDir dir;
  // The argument answers the first t without a prompt and is then used up, so the second t has to
  // ask.
  PtySession qx(front_test::program_copy(dir.path(), "/e"), {"nosuch.fil"}, dir.path());
  ASSERT_TRUE(qx.wait_for(HIDE));
  qx.type("t");
  ASSERT_TRUE(qx.wait_for("\tNo files found"));
  ASSERT_TRUE(qx.wait_for(HIDE, 2));
  // Checked only after the menu has returned; earlier, the prompt could be missing merely because
  // it had not been printed yet.
  EXPECT_EQ(qx.output().find("Transmit which PC files?"), std::string::npos);
  qx.type("t");
  ASSERT_TRUE(qx.wait_for("Transmit which PC files?: "));
  qx.type("\r");
  ASSERT_TRUE(qx.wait_for(HIDE, 3));
  qx.type("q");
  EXPECT_EQ(qx.wait_exit(), 0);
}

TEST(Menu, WrongCountShowsWhenAnOperationNeedsTheArguments) {
  // Three arguments do not keep the menu from starting. The count is checked only when one of
  // these choices needs the names, and the program then ends with 255 instead of returning to the
  // menu.
  for (const char* choice : {"t", "r", "l"}) {
    SCOPED_TRACE(choice);
    ScratchDir dir;
    PtySession qx(front_test::program_copy(dir.path(), "/e"), {"a", "b", "c"}, dir.path());
    ASSERT_TRUE(qx.wait_for(HIDE));
    EXPECT_EQ(qx.output().find("Wrong number"), std::string::npos);
    qx.type(choice);
    EXPECT_EQ(qx.wait_exit(), 255);
    EXPECT_NE(without_cr(qx.output()).find("Wrong number of arguments\nFile transfer\n"), std::string::npos);
    EXPECT_TRUE(is_restored(qx.settings()));
  }
}

// Standard output in a file: the menu line still shows on the terminal,
// MSG_MENU_HELP and the prompts go to the file.
TEST(Menu, MenuLineStaysOnTheTerminalWhenOutputGoesToAFile) {
  ScratchDir dir;
  const std::string output = dir / "out.txt";
  PtySession qx(front_test::program_copy(dir.path(), "/e"), {}, dir.path(), output);
  ASSERT_TRUE(qx.wait_for(HIDE));
  qx.type("t");
  // The prompt goes to the file and not to the terminal, so the file is polled before the answer
  // is typed.
  ASSERT_TRUE(test_support::wait_for(
      [&] { return front_test::read_file(output).find("Transmit which PC files?: ") != std::string::npos; },
      test_support::PATIENCE));
  qx.type("\r");
  ASSERT_TRUE(qx.wait_for(HIDE, 2));
  qx.type("q");
  EXPECT_EQ(qx.wait_exit(), 0);
  // The whole file is compared, so a menu line or an escape sequence that strayed into it would
  // fail the test.
  EXPECT_EQ(front_test::read_file(output),
            "Press the first letter of the option you require\r\n\r\nTransmit which PC files?: \r\n\r\n");
  EXPECT_EQ(highlighted(qx.output()), "TRSLQTRSLQ");
  EXPECT_EQ(qx.output().find("Press the first"), std::string::npos);
}

TEST(Menu, QuitKeepsTheExitCodeOfTheLastBatch) {
  ScratchDir dir;
  PtySession qx(front_test::program_copy(dir.path(), "/e"), {}, dir.path());
  ASSERT_TRUE(qx.wait_for(HIDE));
  qx.type("t");
  ASSERT_TRUE(qx.wait_for("Transmit which PC files?: "));
  qx.type("\\nowhere\\*.*\r");  // the search fails: exit code 2, no summary
  ASSERT_TRUE(qx.wait_for("To where on Corvantix?  : "));
  // An empty destination lets the batch go ahead, whereas an empty answer to the first prompt
  // returns to the menu.
  qx.type("\r");
  ASSERT_TRUE(qx.wait_for(HIDE, 2));
  qx.type("q");
  EXPECT_EQ(qx.wait_exit(), 2);
}

TEST(Menu, EscAndCtrlCLeaveWithTheTerminalRestored) {
  // Ctrl-C has to arrive as a key: death by SIGINT would give 128 + 2 = 130, not 0. Esc is typed
  // with nothing after it, because Esc and z together make ALT_Z, which the menu ignores.
  for (const char* key : {"\x1b", "\x03"}) {
    ScratchDir dir;
    PtySession qx(front_test::program_copy(dir.path(), "/e"), {}, dir.path());
    ASSERT_TRUE(qx.wait_for(HIDE));
    qx.type(key);
    EXPECT_EQ(qx.wait_exit(), 0);
    EXPECT_NE(qx.output().find(SHOW), std::string::npos);
    EXPECT_TRUE(is_restored(qx.settings()));
  }
}

TEST(Menu, TerminationWhileTheMenuWaitsRestoresTheTerminal) {
  ScratchDir dir;
  PtySession qx(front_test::program_copy(dir.path(), "/e"), {}, dir.path());
  ASSERT_TRUE(qx.wait_for(HIDE));
  qx.signal(SIGTERM);
  // The status must still report the signal, 128 + 15 = 143, although the program restores the
  // terminal before it ends.
  EXPECT_EQ(qx.wait_exit(), 128 + SIGTERM);
  EXPECT_NE(qx.output().rfind(SHOW), std::string::npos);  // the cursor shown again
  EXPECT_TRUE(is_restored(qx.settings()));
}

}  // namespace
