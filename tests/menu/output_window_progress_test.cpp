// QX's progress count inside QXMENU's output window: the real QX, started
// as the lists start it, sends a file to the simulated Corvantix on the
// window's pseudo-terminal; the count shows in the window while the data
// moves, and the window's line ends exactly as without it.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <string>
#include <thread>
#include <vector>

#include "menu/qx_program.h"
#include "platform/kit/child.h"
#include "tests/menu/menu_fixture.h"

namespace {

using namespace menu_test;

const std::string BIN = QX_BIN_DIR;

// The screen row of the window's first line, each time the region asks
// for keys while QX runs; no key is ever given.
class RowAtPolls : public kit::Input {
 public:
  bool next(kit::InputEvent& event, int timeout_ms) override {
    if (timeout_ms >= 0) {
      rows.push_back(cells(kit::screen(), 21, 2, 79));
      return false;
    }
    event = kit::InputEvent{KeyKind::Esc};
    return true;
  }
  std::vector<std::string> rows;
};

// The simulated Corvantix serving one request from a folder.
class Handheld {
 public:
  Handheld(const std::string& drive, const std::string& cable) {
    pid_ = ::fork();
    if (pid_ == 0) {
      std::freopen("/dev/null", "w", stdout);
      std::freopen("/dev/null", "w", stderr);
      const std::string sim = BIN + "/corvantix-sim";
      ::execl(sim.c_str(), sim.c_str(), "serve", drive.c_str(), "--cable", cable.c_str(), "--requests", "1",
              static_cast<char*>(nullptr));
      ::_exit(127);
    }
  }
  ~Handheld() {
    if (pid_ > 0 && !ended_) {
      ::kill(pid_, SIGKILL);
      ::waitpid(pid_, nullptr, 0);
    }
  }
  Handheld(const Handheld&) = delete;
  Handheld& operator=(const Handheld&) = delete;
  // Its exit status, -1 when it did not end within a minute.
  int wait_exit() {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    int status = 0;
    while (::waitpid(pid_, &status, WNOHANG) == 0) {
      if (std::chrono::steady_clock::now() > deadline) return -1;
      std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    ended_ = true;
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  }

 private:
  pid_t pid_ = -1;
  bool ended_ = false;
};

class OutputWindowProgress : public MenuTest {
 protected:
  void TearDown() override {
    ::unsetenv("QX_PORT");
    MenuTest::TearDown();
  }
};

TEST_F(OutputWindowProgress, CountShowsWhileTheDataMovesAndLeavesTheLineClean) {
  for (const char* program : {"QX.COM", "corvantix-sim"}) {
    if (::access((BIN + "/" + program).c_str(), X_OK) != 0) GTEST_SKIP() << program << " is not built";
  }
  scratch_.dir("hand");
  // QX speaks German as delivered: a copy switched to English.
  ASSERT_EQ(std::system(("cp " + BIN + "/QX.COM " + scratch_ / "bin" + " && cd " + scratch_ / "bin" +
                         " && ./QX.COM /e </dev/null >/dev/null 2>&1")
                            .c_str()),
            0);
  qxmenu::use_qx_program(scratch_ / "bin/QX.COM");
  const std::string content(300 * 1024, 'q');
  pc_file("big.dat", content);
  ::setenv("QX_PORT", ("cable:" + scratch_ / "cable").c_str(), 1);
  Handheld handheld(scratch_ / "hand", scratch_ / "cable");
  RowAtPolls polls;
  kit::set_input(&polls);

  // The region and the arguments of the transmit list.
  kit::run_in_region(qxmenu::qx_arguments({"/T", test_support::dos_path_of(pc("BIG.DAT"))}), 2, 21, 79, 24, 0x07);
  EXPECT_EQ(handheld.wait_exit(), 0);
  EXPECT_EQ(read_file(scratch_ / "hand/BIG.DAT"), content);

  const std::string line = "Transmitting BIG.DAT";
  std::vector<int> counts;
  for (const std::string& row : polls.rows) {
    const std::string shown = row.substr(0, row.find_last_not_of(' ') + 1);
    if (shown.size() > line.size() + 1 && shown.compare(0, line.size() + 1, line + " ") == 0 && shown.back() == '%') {
      counts.push_back(std::atoi(shown.c_str() + line.size() + 1));
    }
  }
  EXPECT_FALSE(counts.empty()) << "no count in the window";
  EXPECT_TRUE(std::is_sorted(counts.begin(), counts.end()));
  EXPECT_LE(counts.back(), 100);
  EXPECT_EQ(cells(kit::screen(), 21, 2, 79), line + "... successful" + std::string(78 - 34, ' '));
  EXPECT_EQ(cells(kit::screen(), 22, 2, 79).substr(0, 32), "           1 file of    1 transf");
}

}  // namespace
