// --help and --version, alone on the command line, of every program: exit 0,
// the usage's first line or the name and CMake's version; with anything else
// on the command line the words keep their old meaning.
#include <gtest/gtest.h>

#include <ostream>
#include <string>
#include <vector>

#include "tests/support/qx_program.h"
#include "tests/support/scratch_dir.h"

namespace {

using test_support::QxEnded;

QxEnded run(const std::vector<std::string>& argv, const std::string& directory = "") {
  return test_support::run_program({argv, directory, {{"QX_PORT", "cable:/nonexistent/qx-cable"}}});
}

std::string first_line(const std::string& text) { return text.substr(0, text.find_first_of("\r\n")); }

struct ProgramCase {
  const char* name;
  const char* help_first_line;
};

void PrintTo(const ProgramCase& program, std::ostream* out) { *out << program.name; }

class StandardOptions : public ::testing::TestWithParam<ProgramCase> {};

TEST_P(StandardOptions, VersionIsTheProjectsAndHelpIsTheUsage) {
  const std::string program = std::string(QX_BIN_DIR "/") + GetParam().name;
  const QxEnded version = run({program, "--version"});
  EXPECT_EQ(version.exit_code, 0);
  EXPECT_EQ(version.output, std::string(GetParam().name) + " " + QX_PROJECT_VERSION + "\n");
  const QxEnded help = run({program, "--help"});
  EXPECT_EQ(help.exit_code, 0);
  EXPECT_EQ(first_line(help.output), GetParam().help_first_line);
}

INSTANTIATE_TEST_SUITE_P(EveryProgram, StandardOptions,
                         ::testing::Values(ProgramCase{"qx", "Dateienübertragung"},
                                           ProgramCase{"qxmenu", "Usage: qxmenu [MASK]"},
                                           ProgramCase{"qx-portcheck", "Usage: qx-portcheck [-s SECONDS | --loopback]"},
                                           ProgramCase{"corvantix-sim", "Usage: corvantix-sim serve DIR [options]"},
                                           ProgramCase{"qx-mount", "Usage: qx-mount [options] MOUNTPOINT"}),
                         [](const ::testing::TestParamInfo<ProgramCase>& program) {
                           std::string name = program.param.name;
                           for (char& c : name) c = c == '-' ? '_' : c;
                           return name;
                         });

TEST(StandardOptions, QxHelpAlsoNamesThePortAndTheManual) {
  const QxEnded help = run({QX_BIN_DIR "/qx", "--help"});
  EXPECT_NE(help.output.find("Gebrauch: QX <Quelle> <Ziel> /s /t /r /l /e /f /d"), std::string::npos);
  EXPECT_NE(help.output.find("QX_PORT"), std::string::npos);
  EXPECT_NE(help.output.find("QX_WAIT=SECONDS"), std::string::npos);
  EXPECT_NE(help.output.find("man qx"), std::string::npos);
}

// Beside another word, --help and --version are PC names as before: a send
// of a file --version that is not there finds nothing, and --help with a
// second name opens the menu, which the end of input leaves.
TEST(StandardOptions, WithAnotherArgumentTheWordsAreNames) {
  test_support::ScratchDir folder;
  const QxEnded send = run({QX_BIN_DIR "/qx", "--version", "/t"}, folder.path());
  EXPECT_NE(send.output.find("Keine Dateien gefunden"), std::string::npos) << send.output;
  const QxEnded menu = run({QX_BIN_DIR "/qx", "--help", "x"}, folder.path());
  EXPECT_EQ(menu.exit_code, 0);
  EXPECT_EQ(menu.output.find("Gebrauch"), std::string::npos) << menu.output;
  EXPECT_EQ(menu.output.find("QX_PORT"), std::string::npos) << menu.output;
}

}  // namespace
