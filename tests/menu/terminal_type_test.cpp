// qxmenu on a terminal that cannot show a full screen (TERM=dumb, a type
// this system does not know, none): one line on standard error, exit code
// 1, and the terminal as it was, with nothing else written to it.
#include <gtest/gtest.h>
#include <termios.h>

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

}  // namespace
