// The lines of the README's "Using QX", taken from README.md as it stands and
// run in order by one shell, as a user pastes them after the demo: from the
// top of a tree whose build/bin is a scratch copy of the built programs, with
// the README's scratch folder moved into the test's own.
#include <gtest/gtest.h>

#include <sstream>
#include <string>

#include "tests/support/child_process.h"
#include "tests/support/files.h"
#include "tests/support/patience.h"
#include "tests/support/scratch_dir.h"

namespace {

using test_support::read_file;

// The first indented block after the heading, without its indent.
std::string block_after(const std::string& text, const std::string& heading) {
  std::istringstream lines(text.substr(text.find("\n" + heading + "\n") + 1));
  std::string block;
  bool inside = false;
  for (std::string line; std::getline(lines, line);) {
    const bool code = line.rfind("    ", 0) == 0;
    if (inside && !code) break;
    if (code) block += line.substr(4) + "\n";
    inside = inside || code;
  }
  return block;
}

std::string replaced(std::string text, const std::string& from, const std::string& to) {
  for (std::size_t at = 0; (at = text.find(from, at)) != std::string::npos; at += to.size()) text.replace(at, from.size(), to);
  return text;
}

TEST(ReadmeUsingQx, TheLinesRunAsWrittenAndEndAsTheReadmeSays) {
  const std::string block = block_after(read_file(QX_SOURCE_DIR "/README.md"), "## Using QX");
  ASSERT_NE(block.find("qx /t LETTER.DOC"), std::string::npos) << block;
  test_support::ScratchDir scratch;
  for (const char* folder : {"tree", "tree/build", "tree/build/bin"}) scratch.dir(folder);
  const std::string bin = scratch / "tree/build/bin";
  test_support::write_file(bin + "/QX.COM", read_file(QX_BIN_DIR "/QX.COM"), 0755);
  test_support::write_file(bin + "/corvantix-sim", read_file(QX_BIN_DIR "/corvantix-sim"), 0755);
  const std::string try_folder = scratch / "try";
  // A shell that stops at the first line that fails, and leaves no
  // simulator behind however it ends.
  const std::string script = "set -euo pipefail\ntrap 'kill $(jobs -p) 2>/dev/null || true' EXIT\nln -s QX.COM " +
                             bin + "/qx\n" + replaced(block, "/tmp/qx-try", try_folder);
  test_support::Process shell({{"/bin/bash", "-c", script}, scratch / "tree", {{"QX_PORT", ""}}});
  ASSERT_TRUE(shell.wait(test_support::PATIENCE)) << shell.output();
  EXPECT_EQ(shell.exit_code(), 0) << shell.output() << shell.errors();
  const std::string out = shell.output();
  EXPECT_EQ(out.rfind("English installed\r\n", 0), 0u) << out;
  EXPECT_NE(out.find("Transmitting LETTER.DOC... successful\r\n"), std::string::npos) << out;
  EXPECT_NE(out.find("Transmitting A.BAK... successful\r\n"), std::string::npos) << out;
  EXPECT_NE(out.find("A.BAK\r\nLETTER.DOC\r\nNOTE.TXT\r\n\t   3 files found\r\n"), std::string::npos) << out;
  EXPECT_NE(out.find("Receiving IN\\A.BAK... successful\r\n"), std::string::npos) << out;
  EXPECT_EQ(read_file(try_folder + "/hand/LETTER.DOC"), "hello\n");
  EXPECT_EQ(read_file(try_folder + "/pc/IN/A.BAK"), "one\n");
}

}  // namespace
