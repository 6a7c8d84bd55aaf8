// QX run as a program: the command lines that end before any transfer, and
// the language switches, checked byte for byte on standard output.
#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include "tests/transfer/front/front_support.h"
#include "transfer/front/language_byte.h"

namespace {

using front_test::QxEnded;
using front_test::ScratchDir;

// Compared byte for byte, so the line of a single space and the \r\n endings count. The accented
// letters are expected in the encoding of this source file, not in code page 437.
const std::string USAGE_ENGLISH =
    "File transfer\r\n"
    "for the Corvantix handheld\r\n"
    " \r\n"
    "Usage: qx <source> <destination> /s /t /r /l /e /f /d\r\n"
    "/s  Control communications from Corvantix\r\n"
    "/t  Transmit file to Corvantix\r\n"
    "/r  Receive file from Corvantix\r\n"
    "/l  Directory of files on Corvantix\r\n"
    "/e  Change language to English\r\n"
    "/f  Changer la langue en Français\r\n"
    "/d  Sprache auf Deutsch wechseln\r\n"
    " \r\n"
    "Either the PC or Corvantix MUST be in Server mode for file transfer.\r\n";

// The lines for /e, /f and /d are the same in all three usage texts, each in the language that it
// switches to.
const std::string USAGE_FRENCH =
    "Transfert de fichiers\r\n"
    "pour l'ordinateur de poche Corvantix\r\n"
    " \r\n"
    "Usage: qx <source> <destination> /s /t /r /l /e /f /d\r\n"
    "/s  Contrôle à partir du Corvantix\r\n"
    "/t  Transmettre fichier vers Corvantix\r\n"
    "/r  Récevoir fichier provenant du Corvantix\r\n"
    "/l  Répertoire de fichiers sur Corvantix\r\n"
    "/e  Change language to English\r\n"
    "/f  Changer la langue en Français\r\n"
    "/d  Sprache auf Deutsch wechseln\r\n"
    " \r\n"
    "Un des deux communicants doit être en mode Esclave.\r\n";

// The usage line differs from the other two in more than its words: the program's name stands in
// capitals here.
const std::string USAGE_GERMAN =
    "Dateienübertragung\r\n"
    "für den Handheld Corvantix\r\n"
    " \r\n"
    "Gebrauch: QX <Quelle> <Ziel> /s /t /r /l /e /f /d\r\n"
    "/s  Bedienen - Kontrolle vom Corvantix\r\n"
    "/t  Datei senden nach Corvantix\r\n"
    "/r  Datei empfangen vom Corvantix\r\n"
    "/l  Inhaltsverzeichnis von Corvantix Dateien\r\n"
    "/e  Change language to English\r\n"
    "/f  Changer la langue en Français\r\n"
    "/d  Sprache auf Deutsch wechseln\r\n"
    " \r\n"
    "Entweder der PC oder Corvantix MÜSS auf Bedienen gestellt werden.\r\n";

// An empty line parts this message from the usage text; the wrong count below has none.
const std::string ILLEGAL = "Illegal combination of switch options\r\n\r\n" + USAGE_ENGLISH;
const std::string WRONG_COUNT = "Wrong number of arguments\r\n" + USAGE_ENGLISH;
// The menu left at once: standard input ends at its first key read.
const std::string MENU_LEFT = "Press the first letter of the option you require\r\n\r\n";

// One run of the program: its arguments, the keys it is fed, and the exact output and exit code
// expected.
struct CommandLineCase {
  std::vector<std::string> args;
  std::string input;  // keys on standard input
  std::string out;
  int code;
};

// Rows that end in an error or the usage text expect 255, and a menu that is left at once expects
// 0. A command line without any switch letter leads to the menu, even with a lone slash or too
// many names. In "a/tq" the t is accepted and the q is the one reported, in upper case.
TEST(CommandLineProgram, EndsAsTheCommandLineSays) {
  const std::vector<CommandLineCase> cases = {
      {{"/?"}, "", "\r\n" + USAGE_ENGLISH, 255},
      {{"/t", "a/?"}, "", "\r\n" + USAGE_ENGLISH, 255},
      {{"/x"}, "", "Switch not understood: X\r\n" + USAGE_ENGLISH, 255},
      {{"a/tq"}, "", "Switch not understood: Q\r\n" + USAGE_ENGLISH, 255},
      {{"/t"}, "", WRONG_COUNT, 255},
      {{"/l"}, "", WRONG_COUNT, 255},
      {{"/l", "a", "b"}, "", WRONG_COUNT, 255},
      {{"/s", "x"}, "", WRONG_COUNT, 255},
      {{"/t", "a", "b", "c"}, "", WRONG_COUNT, 255},
      {{"/r"}, "", WRONG_COUNT, 255},
      {{"/tl", "x"}, "", ILLEGAL, 255},
      {{"/s", "/t", "x"}, "", ILLEGAL, 255},
      {{"/T/R"}, "", ILLEGAL, 255},  // the combination before the count
      {{"/s/l"}, "", ILLEGAL, 255},
      {{"/r/l", "a"}, "", ILLEGAL, 255},
      {{"/e/f"}, "", ILLEGAL, 255},
      {{"/d", "/e", "/s"}, "", ILLEGAL, 255},
      {{}, "", MENU_LEFT, 0},
      {{"/"}, "", MENU_LEFT, 0},
      {{"a/"}, "", MENU_LEFT, 0},
      {{"a", "b", "c"}, "", MENU_LEFT, 0},
      // The wrong count of the command tail shows once the menu needs it.
      {{"a", "b", "c"}, "t", MENU_LEFT + WRONG_COUNT, 255},
      {{"a", "b", "c"}, "R", MENU_LEFT + WRONG_COUNT, 255},
      {{"a", "b", "c"}, "l", MENU_LEFT + WRONG_COUNT, 255},
      {{"a", "b"}, "l", MENU_LEFT + WRONG_COUNT, 255},
  };
  ScratchDir dir;
  // The rows share this one English copy and run in order. The refused language pairs, such as
  // "/e/f", must therefore leave its language alone, or the English texts expected further down
  // would no longer match.
  const std::string english = front_test::program_copy(dir.path(), "/e");
  for (const CommandLineCase& c : cases) {
    std::string line;
    // The joined line serves the trace only; the program gets the arguments one by one.
    for (const std::string& a : c.args) line += " " + a;
    SCOPED_TRACE("QX" + line + " with keys \"" + c.input + "\"");
    QxEnded run = front_test::run(english, c.args, dir.path(), c.input);
    EXPECT_EQ(run.output, c.out);
    EXPECT_EQ(run.exit_code, c.code);
  }
}

// An empty switch stands for a copy whose language was not changed, and that copy speaks German.
TEST(CommandLineProgram, UsageInEveryLanguage) {
  ScratchDir dir;
  for (auto [language, usage] : {std::pair{"/e", &USAGE_ENGLISH}, {"/f", &USAGE_FRENCH}, {"", &USAGE_GERMAN}}) {
    SCOPED_TRACE(language);
    // A folder for each language keeps the three program copies apart.
    ScratchDir own;
    QxEnded run = front_test::run(front_test::program_copy(own.path(), language), {"/?"}, own.path());
    EXPECT_EQ(run.output, "\r\n" + *usage);
    EXPECT_EQ(run.exit_code, 255);
  }
}

// The fold makes é an E: a language switch.
TEST(CommandLineProgram, AccentedSwitchLetterIsFolded) {
  // No switch is passed here, so the copy starts in German, and the English messages below can
  // come only from the switch under test.
  ScratchDir dir;
  const std::string german = front_test::program_copy(dir.path());
  QxEnded run = front_test::run(german, {"/é"}, dir.path());
  EXPECT_EQ(run.output, "English installed\r\n" + MENU_LEFT);
  // The second run uses the same copy and answers in English, which shows that the first run's
  // change outlasted its process. The ü folds to U, which is no switch.
  QxEnded bad = front_test::run(german, {"/ü"}, dir.path());
  EXPECT_EQ(bad.output, "Switch not understood: U\r\n" + USAGE_ENGLISH);
}

// The marker before the default-language byte occurs once in the program
// file, or a language change could rewrite the wrong byte.
TEST(LanguageByte, MarkerOccursOnceAndCarriesGerman) {
  // Reads the program as it was built and not a copy, so the byte checked below is the default it
  // is delivered with.
  std::string program = front_test::read_file(front_test::built_program());
  std::string marker = qx::language_marker();
  ASSERT_FALSE(marker.empty());
  EXPECT_EQ(front_test::count_of(program, marker), 1u);
  // The language byte follows directly on the marker's last byte. For a marker of 10 bytes found
  // at 500, it is the byte at 510.
  std::size_t at = program.find(marker);
  ASSERT_NE(at, std::string::npos);
  EXPECT_EQ(program[at + marker.size()], 2);
}

// The name to type is qx, a link to the program file beside it.
TEST(LanguageByte, ProgramFileIsReachedThroughQx) {
  // readlink() writes no terminating zero. The array starts zeroed and its last byte is held back,
  // so the target always ends as a string.
  char target[64] = {};
  // A qx that is missing or is an ordinary file gives -1 and ends the test here.
  ASSERT_GT(::readlink(QX_BIN_DIR "/qx", target, sizeof target - 1), 0);
  EXPECT_STREQ(target, "QX.COM");
}

}  // namespace
