// qxmenu and the kind of terminal it is on: one that cannot show a full
// screen (TERM=dumb, a type this system does not know, none) gets one line
// on standard error, exit code 1, and stays as it was, with nothing else
// written to it; one whose character set is not UTF-8 gets frames in its
// own line characters and no byte above 0x7F.
#include <gtest/gtest.h>
#include <termios.h>

#include <algorithm>
#include <cstring>
#include <string>

#include "tests/support/pty_process.h"

namespace {

TEST(TerminalType, ATerminalThatCannotMoveTheCursorIsRefusedWithOneLine) {
  for (const char* type : {"dumb", "no-such-terminal", ""}) {
    SCOPED_TRACE(std::string("TERM=") + type);
    test_support::PtyOptions options;
    options.argv = {QX_BIN_DIR "/qxmenu"};
    options.environment = {{"TERM", type}};
    test_support::PtyProcess menu(options);
    ASSERT_EQ(menu.wait_exit(), 1);
    const std::string said = menu.output();
    EXPECT_EQ(said.rfind("qxmenu: ", 0), 0u) << said;
    EXPECT_EQ(said.find("\r\n"), said.size() - 2) << said;
    EXPECT_EQ(said.find('\x1b'), std::string::npos) << said;
    const termios before = menu.initial_settings();
    const termios after = menu.settings();
    EXPECT_EQ(before.c_lflag, after.c_lflag);
    EXPECT_EQ(before.c_iflag, after.c_iflag);
    EXPECT_EQ(before.c_oflag, after.c_oflag);
    EXPECT_EQ(std::memcmp(before.c_cc, after.c_cc, sizeof before.c_cc), 0);
  }
}

TEST(TerminalType, ATerminalWithoutUtf8GetsItsOwnLineCharactersAndNoByteAbove0x7F) {
  test_support::PtyOptions options;
  options.argv = {QX_BIN_DIR "/qxmenu"};
  options.environment = {{"TERM", "xterm"}, {"LANG", "C"}, {"LC_ALL", "C"}};
  test_support::PtyProcess menu(options);
  ASSERT_TRUE(menu.wait_for("Quit")) << menu.output();
  menu.type("\x1b");
  ASSERT_EQ(menu.wait_exit(), 0);
  const std::string drawn = menu.output();
  EXPECT_EQ(std::count_if(drawn.begin(), drawn.end(), [](char c) { return static_cast<unsigned char>(c) > 0x7F; }), 0)
      << drawn;
  // The alternate set on (ESC ( 0), then the top left corner and lines.
  EXPECT_NE(drawn.find("\x1b(0"), std::string::npos) << drawn;
  EXPECT_NE(drawn.find("lq"), std::string::npos) << drawn;
  EXPECT_NE(drawn.find("QXMenu v1.1"), std::string::npos) << drawn;
}

}  // namespace
