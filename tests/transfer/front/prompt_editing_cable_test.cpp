// The menu's prompts on a pseudo-terminal, with and without the line
// discipline's UTF-8 erase flag: what is typed is edited by characters, and
// keys that are no characters change neither the screen nor the name.
#include <gtest/gtest.h>

#include "tests/transfer/front/front_support.h"

namespace {

using front_test::PtySession;
using front_test::ScratchDir;

const std::string HIDE = "\x1b" "7\x1b[?25l";  // the menu awaits a key
const std::string PROMPT = "Directory of what on Corvantix?: ";
const std::string CURSOR_KEYS = "\x1b[D\x1b[A\x1b[C\x1bOH";  // left, up, right, Home
const std::string ALT_X = "\x1bx";

struct TerminalCase {
  const char* name;
  const char* stty;  // the erase flag as the terminal leaves it
};
void PrintTo(const TerminalCase& each, std::ostream* out) { *out << each.name; }

class PromptEditing : public testing::TestWithParam<TerminalCase> {};

// "abé", Backspace, "x" and keys to ignore at the list prompt list ABX.
TEST_P(PromptEditing, BackspaceErasesACharacterAndOtherKeysNothing) {
  ScratchDir pc;
  ScratchDir hand;
  front_test::write_file(hand / "ABX", "x");
  front_test::write_file(hand / "ABE", "e");
  const std::string cable = pc / "cable";
  front_test::Background handheld(QX_BIN_DIR "/corvantix-sim", {"serve", hand.path(), "--cable", cable}, pc.path());
  front_test::program_copy(pc.path(), "/e");
  PtySession qx("/bin/sh", {"-c", std::string("stty ") + GetParam().stty + " && exec ./QX.COM"}, pc.path(), "",
                {"QX_PORT=cable:" + cable});
  ASSERT_TRUE(qx.wait_for(HIDE));
  qx.type("l");
  ASSERT_TRUE(qx.wait_for(PROMPT));
  qx.type("ab\xc3\xa9\x7f" + CURSOR_KEYS + ALT_X + "x\r");
  ASSERT_TRUE(qx.wait_for("found")) << qx.output();
  const std::string screen = qx.output();
  const std::string after_prompt = screen.substr(screen.find(PROMPT) + PROMPT.size());
  EXPECT_EQ(after_prompt.substr(0, after_prompt.find("\r\n")), "ab\xc3\xa9\b \bx\r\r") << after_prompt;
  EXPECT_NE(after_prompt.find("\rABX"), std::string::npos) << after_prompt;
  EXPECT_NE(after_prompt.find("\t   1 file found"), std::string::npos) << after_prompt;
  EXPECT_EQ(after_prompt.find("ABE"), std::string::npos) << after_prompt;
  ASSERT_TRUE(qx.wait_for(HIDE, 2));
  qx.type("q");
  EXPECT_EQ(qx.wait_exit(), 0);
}

INSTANTIATE_TEST_SUITE_P(Terminals, PromptEditing,
                         testing::Values(TerminalCase{"WithoutUtf8Erase", "-iutf8"},
                                         TerminalCase{"WithUtf8Erase", "iutf8"}),
                         [](const testing::TestParamInfo<TerminalCase>& each) { return std::string(each.param.name); });

}  // namespace
