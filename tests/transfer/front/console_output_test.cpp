// The display pieces, collected from the console in code page 437.
#include <gtest/gtest.h>

#include <cstring>

#include "platform/dos/console.h"
#include "platform/dos/keyboard.h"
#include "transfer/console/console_output.h"
#include "transfer/console/messages.h"
#include "transfer/run/run_state.h"

namespace {

using namespace qx;

// Sends the console's output into a string for each test. The language is a global that tests
// change, so it is set back to English before each one.
class ConsoleOutput : public ::testing::Test {
 protected:
  void SetUp() override {
    language = LANG_ENGLISH;
    dos::console_capture(&out);
  }
  // Both pointers are dropped here: out goes with the fixture, and the scripted keyboards are
  // locals of the tests.
  void TearDown() override {
    dos::console_capture(nullptr);
    dos::set_keyboard(nullptr);
  }
  // Empties the string as it hands it over, so each expectation sees only what was printed since
  // the last one.
  std::string take() { return std::exchange(out, {}); }
  std::string out;
};

// The 41 are a carriage return, 39 blanks and another carriage return. A status clears the line in
// the same way before its text.
TEST_F(ConsoleOutput, ClearLineIs41Characters) {
  clear_line();
  EXPECT_EQ(take(), "\r" + std::string(39, ' ') + "\r");
  show_status(MSG_RECEIVING);
  EXPECT_EQ(take(), "\r" + std::string(39, ' ') + "\rReceiving ");
}

// The width passed is 5, yet the field has four characters. Longer numbers are not cut: -32768
// takes six.
TEST_F(ConsoleOutput, NumbersFillTheirFourCharacterField) {
  const std::vector<std::pair<std::int16_t, std::string>> cases = {
      {0, "   0"}, {12, "  12"}, {123, " 123"}, {1234, "1234"}, {12345, "12345"},
      {-5, "  -5"}, {-123, "-123"}, {-32768, "-32768"},
  };
  for (const auto& [value, text] : cases) {
    print_number(value, 5);
    EXPECT_EQ(take(), text) << value;
  }
}

TEST_F(ConsoleOutput, FileCountsTakeTheSingularForOneOnly) {
  print_file_count(1);
  EXPECT_EQ(take(), "   1 file");
  print_file_count(0);
  EXPECT_EQ(take(), "   0 files");
  language = LANG_GERMAN;
  print_file_count(2);
  EXPECT_EQ(take(), "   2 Dateien");
}

// A negative count is a DOS error code with its sign turned, and makes the function return true.
// Its text comes bare, without the tab and line end of a count. Zero files is a result and no
// error.
TEST_F(ConsoleOutput, ResultLineNamesTheDosError) {
  const std::vector<std::tuple<std::int16_t, std::string, bool>> cases = {
      {2, "\t   2 files found\r\n", false},
      {1, "\t   1 file found\r\n", false},
      {0, "\t   0 files found\r\n", false},
      {-2, "No files found", true},
      {-18, "No files found", true},
      {-3, "Path not found", true},
      {-5, "Access denied", true},
      {-15, "Undefined DOS error", true},
  };
  for (const auto& [count, text, error] : cases) {
    EXPECT_EQ(print_result_line(count, MSG_FOUND), error) << count;
    EXPECT_EQ(take(), text) << count;
  }
}

struct SummaryCase {
  std::uint16_t total;
  std::int16_t result;
  std::string text;
  int code;
};

// The code is 0 when all files went over or there were none, 1 when only some did, and 2 when none
// of them did or an error ended the batch. After an error nothing is printed.
TEST_F(ConsoleOutput, BatchSummarySetsTheExitCode) {
  const std::vector<SummaryCase> cases = {
      {0, 0, "\tNo files found\r\n", 0},
      {5, 5, "\t   5 files of    5 transferred\r\n", 0},
      {1, 1, "\t   1 file of    1 transferred\r\n", 0},
      {5, 3, "\t   3 files of    5 transferred\r\n", 1},
      {2, 0, "\t   0 files of    2 transferred\r\n", 2},
      {4, -3, "", 2},
      {0, -2, "", 2},
  };
  for (const SummaryCase& c : cases) {
    SCOPED_TRACE(std::to_string(c.result) + " of " + std::to_string(c.total));
    // A value that no row expects, so a summary that left the code alone would fail, even where 0
    // is expected.
    exit_code = 99;
    files_total = c.total;
    print_batch_summary(c.result);
    EXPECT_EQ(take(), c.text);
    EXPECT_EQ(exit_code, c.code);
  }
}

struct OverwriteCase {
  std::uint8_t language;
  std::string keys;
  std::string text;
  bool yes;
};

// Only the letters of the current language answer: in French the y of "yo" is passed over and the
// o means yes. The answer is echoed in upper case. \x9a is Ü in code page 437, and its literal is
// split because the b after it would read as another hex digit.
TEST_F(ConsoleOutput, OverwriteQuestionInEveryLanguage) {
  // An extended key arrives as a zero and a second byte; the length is given because the zero
  // would otherwise end the string.
  const std::string DELETE_KEY = std::string("\0\x53", 2);
  const std::vector<OverwriteCase> cases = {
      {LANG_ENGLISH, "y", " - overwrite (Y/N)? Y ", true},
      {LANG_ENGLISH, "xN", " - overwrite (Y/N)? N ", false},
      {LANG_ENGLISH, DELETE_KEY + "\rY", " - overwrite (Y/N)? Y ", true},
      {LANG_FRENCH, "yo", " - Remplace (O/N)? O ", true},
      {LANG_FRENCH, "n", " - Remplace (O/N)? N ", false},
      {LANG_GERMAN, "yj", " - \x9a" "berschreiben (J/N)? J ", true},
      {LANG_GERMAN, "N", " - \x9a" "berschreiben (J/N)? N ", false},
  };
  for (const OverwriteCase& c : cases) {
    SCOPED_TRACE(std::to_string(c.language) + ": " + c.keys);
    language = c.language;
    dos::ScriptedKeyboard keys(c.keys);
    dos::set_keyboard(&keys);
    EXPECT_EQ(ask_overwrite(), c.yes);
    EXPECT_EQ(take(), c.text);
  }
}

// Ctrl-C counts as Esc does, also after a wrong key, and input that ends without an answer ends
// the program too.
TEST_F(ConsoleOutput, EscOrCtrlCAtTheOverwriteQuestionEndsTheProgram) {
  // The threadsafe style starts the test binary anew for each child process, so the exit leaves
  // this process and the loop running.
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  for (const char* keys : {"\x1b", "\x03", "q\x1b", ""}) {
    dos::ScriptedKeyboard scripted(keys);
    dos::set_keyboard(&scripted);
    EXPECT_EXIT(ask_overwrite(), ::testing::ExitedWithCode(255), "") << "keys of length " << std::strlen(keys);
  }
}

}  // namespace
