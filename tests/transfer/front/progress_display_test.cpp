// The progress count end to end: QX against the simulated handheld over a
// virtual cable, once with standard output on a pseudo-terminal and once
// redirected. On the terminal the stream holds rising percentages after the
// name, each taken off again, and a terminal (tmux) ends with the same
// screen as the redirected bytes give; redirected, the bytes are exactly the
// ordinary lines.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cctype>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <string>
#include <thread>
#include <vector>

#include "front_support.h"
#include "tests/support/shell_command.h"

namespace {

using front_test::Background;
using front_test::ScratchDir;
using test_support::output_of;
using test_support::quoted;

const std::string SIMULATOR = QX_BIN_DIR "/corvantix-sim";
// Eleven blocks of the simulator's default size: several rewrites.
constexpr std::size_t FILE_SIZE = 300 * 1024;

const std::string CLEARED = "\r" + std::string(39, ' ') + "\r";
const std::string WAITING = CLEARED + "Waiting for connection ...";
std::string summary(const std::string& done) { return CLEARED + "\t   " + done + " of    1 transferred\r\n"; }

struct DisplayCase {
  const char* name;
  bool file_on_handheld;                  // where BIG.DAT starts: the handheld or the PC
  std::vector<std::string> handheld;      // the simulator's command and options, before the cable
  std::vector<std::string> qx;
  std::string arrives;                    // the copy made, "hand/..." or "pc/...", or none
  int exit_code;
  std::vector<std::string> lines;         // the file lines that the screen ends with
  std::string output;                     // the whole output, redirected
};

const std::vector<DisplayCase>& display_cases() {
  static const std::vector<DisplayCase> cases = {
      {"Send", false, {"serve", "hand", "--requests", "1"}, {"/t", "BIG.DAT"}, "hand/BIG.DAT", 0,
       {"Transmitting BIG.DAT... successful"},
       WAITING + CLEARED + "Transmitting BIG.DAT... successful\r\n" + summary("1 file")},
      {"Fetch", true, {"serve", "hand", "--requests", "2"}, {"/r", "BIG.DAT", "X.DAT"}, "pc/X.DAT", 0,
       {"Receiving X.DAT... successful"},
       WAITING + CLEARED + WAITING + CLEARED + "Receiving X.DAT... successful\r\n" + summary("1 file")},
      {"ServerBothWays", false, {"request", "fetch BIG.DAT to F.DAT", "store F.DAT as S.DAT", "quit"}, {"/s"},
       "pc/S.DAT", 0, {"Transmitting BIG.DAT... successful", "Receiving S.DAT... successful"},
       WAITING + WAITING + CLEARED + "Transmitting BIG.DAT... successful\r\n" + WAITING + CLEARED +
           "Receiving S.DAT... successful\r\n" + WAITING + "\r\n"},
      {"RefusedAfterTheData", false, {"serve", "hand", "--refuse-store", "--requests", "1"}, {"/t", "BIG.DAT"}, "", 2,
       {"Transmitting BIG.DAT - Failed: Disk full or directory does not exist"},
       WAITING + CLEARED + "Transmitting BIG.DAT - Failed: Disk full or directory does not exist\r\n" +
           summary("0 files")},
  };
  return cases;
}

std::string pattern(std::size_t size) {
  std::string bytes(size, 0);
  unsigned value = 12345;
  for (char& byte : bytes) {
    value = value * 1103515245u + 12345u;
    byte = static_cast<char>(value >> 16);
  }
  return bytes;
}

// One run's folders: the PC's with an English QX, the handheld's drive, and
// the cable between them.
struct Setting {
  explicit Setting(const DisplayCase& c) {
    ::mkdir((root / "pc").c_str(), 0755);
    ::mkdir((root / "hand").c_str(), 0755);
    qx = front_test::program_copy(root / "pc", "/e");
    front_test::write_file(root / (c.file_on_handheld ? "hand/BIG.DAT" : "pc/BIG.DAT"), content);
    handheld.push_back(c.handheld[0]);
    for (std::size_t i = 1; i < c.handheld.size(); ++i) {
      handheld.push_back(c.handheld[i] == "hand" ? root / "hand" : c.handheld[i]);
    }
    handheld.insert(handheld.begin() + 1, {"--cable", root / "cable"});
  }
  std::vector<std::string> environment() const { return {"QX_PORT=cable:" + (root / "cable")}; }

  ScratchDir root;
  const std::string content = pattern(FILE_SIZE);
  std::string qx;
  std::vector<std::string> handheld;
};

// A count at text[at]: a blank, one to three digits and "%".
bool count_at(const std::string& text, std::size_t at, std::size_t& length, int& value) {
  if (at >= text.size() || text[at] != ' ') return false;
  std::size_t end = at + 1;
  while (end < text.size() && end - at <= 3 && std::isdigit(static_cast<unsigned char>(text[end]))) ++end;
  if (end == at + 1 || end >= text.size() || text[end] != '%') return false;
  length = end + 1 - at;
  value = std::atoi(text.substr(at + 1, end - at - 1).c_str());
  return true;
}

std::size_t run_of(const std::string& text, std::size_t at, char ch) {
  std::size_t end = at;
  while (end < text.size() && text[end] == ch) ++end;
  return end - at;
}

// The stream with its counts taken out, and the percentages that each
// file's count showed. A count is rewritten by backing over exactly its own
// length and ends with as many backspaces, blanks and backspaces; anything
// else is no count of QX and stays in the stream, where the comparison
// finds it.
struct Stripped {
  std::string text;
  std::vector<std::vector<int>> shown;
};

Stripped strip_counts(const std::string& raw) {
  Stripped out;
  std::size_t at = 0;
  while (at < raw.size()) {
    std::size_t length = 0;
    int value = 0;
    if (!count_at(raw, at, length, value)) {
      out.text += raw[at++];
      continue;
    }
    std::vector<int> chain{value};
    std::size_t end = at + length;
    for (;;) {
      const std::size_t backs = run_of(raw, end, '\b');
      std::size_t next_length = 0;
      if (backs == length && count_at(raw, end + backs, next_length, value)) {
        chain.push_back(value);
        end += backs + next_length;
        length = next_length;
        continue;
      }
      const bool erased = backs == length && run_of(raw, end + backs, ' ') >= length &&
                          run_of(raw, end + backs + length, '\b') >= length;
      if (erased) {
        out.shown.push_back(chain);
        at = end + 3 * length;
      } else {
        out.text += raw[at++];
      }
      break;
    }
  }
  return out;
}

// The pseudo-terminal turns each line end into CR CR LF.
std::string as_written(std::string stream) {
  for (std::size_t at = stream.find("\r\r\n"); at != std::string::npos; at = stream.find("\r\r\n", at + 2)) {
    stream.erase(at, 1);
  }
  return stream;
}

// What an 80 x 25 terminal shows after the bytes: tmux plays them in a
// pane, with a mark after them that tells when they are all drawn.
std::string rendered(const std::string& bytes, const ScratchDir& dir, const std::string& name) {
  front_test::write_file(dir / (name + ".bytes"), bytes);
  front_test::write_file(dir / "tmux.conf", "set -g status off\n");
  const std::string tmux = "tmux -u -L " + quoted("qx-progress-" + std::to_string(::getpid()) + "-" + name) +
                           " -f " + quoted(dir / "tmux.conf") + " ";
  const std::string play = "cat " + quoted(dir / (name + ".bytes")) + "; printf '[drawn]'; exec sleep 600";
  if (std::system((tmux + "new-session -d -s play -x 80 -y 25 " + quoted(play)).c_str()) != 0) return {};
  std::string screen;
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
  while (screen.find("[drawn]") == std::string::npos && std::chrono::steady_clock::now() < deadline) {
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    screen = output_of(tmux + "capture-pane -p -t play");
  }
  std::system((tmux + "kill-server >/dev/null 2>&1").c_str());
  return screen;
}

std::vector<std::string> lines_of(const std::string& screen) {
  std::vector<std::string> lines;
  std::size_t start = 0;
  for (std::size_t end = screen.find('\n'); end != std::string::npos; end = screen.find('\n', start)) {
    lines.push_back(screen.substr(start, end - start));
    start = end + 1;
  }
  return lines;
}

class ProgressDisplay : public ::testing::TestWithParam<DisplayCase> {};

TEST_P(ProgressDisplay, RedirectedOutputHoldsOnlyTheOrdinaryLines) {
  const DisplayCase& c = GetParam();
  Setting setting(c);
  Background handheld(SIMULATOR, setting.handheld, setting.root / "hand");
  const front_test::Finished qx = front_test::run(setting.qx, c.qx, setting.root / "pc", "", setting.environment());
  EXPECT_EQ(qx.out, c.output);
  EXPECT_EQ(qx.code, c.exit_code);
  EXPECT_EQ(handheld.wait_exit(), 0);
  if (!c.arrives.empty()) {
    EXPECT_EQ(front_test::read_file(setting.root / c.arrives), setting.content);
  }
}

TEST_P(ProgressDisplay, ATerminalSeesTheCountRiseAndEndsWithTheOrdinaryLines) {
  const DisplayCase& c = GetParam();
  Setting setting(c);
  Background handheld(SIMULATOR, setting.handheld, setting.root / "hand");
  front_test::PtySession qx(setting.qx, c.qx, setting.root / "pc", "", setting.environment());
  ASSERT_EQ(qx.wait_exit(), c.exit_code) << qx.screen();
  EXPECT_EQ(handheld.wait_exit(), 0);
  if (!c.arrives.empty()) {
    EXPECT_EQ(front_test::read_file(setting.root / c.arrives), setting.content);
  }

  // Without its counts the stream is the redirected output, byte for byte.
  const Stripped stripped = strip_counts(qx.screen());
  EXPECT_EQ(as_written(stripped.text), c.output);
  // Each file shows a count from 0% on, rising, at most 100%.
  EXPECT_EQ(stripped.shown.size(), c.lines.size()) << qx.screen();
  for (const std::vector<int>& count : stripped.shown) {
    EXPECT_EQ(count.front(), 0);
    EXPECT_EQ(std::adjacent_find(count.begin(), count.end(), std::greater_equal<int>()), count.end());
    EXPECT_LE(count.back(), 100);
  }

  if (std::system("command -v tmux >/dev/null 2>&1") != 0) GTEST_SKIP() << "tmux is not installed";
  const std::string seen = rendered(qx.screen(), setting.root, "terminal");
  EXPECT_EQ(seen, rendered(c.output, setting.root, "redirected"));
  const std::vector<std::string> lines = lines_of(seen);
  for (const std::string& line : c.lines) {
    EXPECT_NE(std::find(lines.begin(), lines.end(), line), lines.end()) << line << " in\n" << seen;
  }
}

INSTANTIATE_TEST_SUITE_P(Operations, ProgressDisplay, ::testing::ValuesIn(display_cases()),
                         [](const ::testing::TestParamInfo<DisplayCase>& param) { return param.param.name; });

}  // namespace
