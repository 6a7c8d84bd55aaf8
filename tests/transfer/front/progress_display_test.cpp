// The progress count of QX's operations, in one process on the fake clock
// and the fake line: the command line runs against a block-level handheld
// that takes two ticks over each block, with standard output collected as a
// terminal of 80 columns or as a file. On the terminal each file's count
// rises from 0% block by block and is taken off again before the result;
// without it the stream is the redirected output, which holds only the
// ordinary lines, byte for byte.
#include <gtest/gtest.h>

#include <ostream>
#include <string>
#include <vector>

#include "tests/support/block_handheld.h"
#include "tests/support/expected_output.h"
#include "tests/support/fake_line.h"
#include "tests/support/qx_in_process.h"
#include "tests/support/scratch_dir.h"
#include "tests/support/test_data.h"
#include "tests/support/test_keys.h"
#include "tests/transfer/front/front_support.h"
#include "tests/transfer/front/progress_counts.h"
#include "transfer/console/progress.h"
#include "transfer/link/exchange.h"
#include "transfer/link/link_state.h"
#include "transfer/protocol/messages.h"

namespace {

using test_support::Bytes;
using test_support::cleared;
using test_support::FakeClock;
using test_support::summary;
using test_support::SUCCESSFUL;
using test_support::waiting;

// Ten blocks of the size the handheld asks for: the count moves in tenths.
constexpr std::uint16_t BLOCK = 4096;
constexpr std::size_t FILE_SIZE = 10 * BLOCK;
const std::vector<int> TENTHS = {0, 10, 20, 30, 40, 50, 60, 70, 80, 90, 100};
const qx::FileFacts FACTS{0x6000, 0x5A21, FILE_SIZE};
const std::string REFUSED = test_support::failed("Disk full or directory does not exist");

template <typename Message>
Bytes bytes_of(const Message& message) {
  return Bytes(message.bytes.begin(), message.bytes.end());
}
Bytes short_message(std::uint8_t code, std::uint16_t word = 0) {
  return bytes_of(qx::make_short_message(code, word));
}
void add_data(std::vector<Bytes>& blocks, const std::string& content) {
  for (std::size_t at = 0; at < content.size(); at += BLOCK) {
    const std::string part = content.substr(at, BLOCK);
    blocks.emplace_back(part.begin(), part.end());
  }
}

// The handheld's blocks, in the order it gives them.
std::vector<Bytes> storing(const std::string&, std::uint8_t final_status) {
  return {short_message(qx::ST_ABSENT, BLOCK), short_message(final_status)};
}
std::vector<Bytes> stores(const std::string& content) { return storing(content, qx::ST_EXISTS); }
std::vector<Bytes> refuses_after_the_data(const std::string& content) { return storing(content, qx::ST_REFUSED); }
std::vector<Bytes> lists_and_gives(const std::string& content) {
  Bytes list(qx::BLOCK_LIMIT_MAX);
  std::size_t length = qx::start_name_list(list.data());
  qx::add_listed_name(list.data(), length, list.size(), "BIG.DAT");
  list.resize(length);
  std::vector<Bytes> blocks = {list, bytes_of(qx::make_file_reply(qx::ST_EXISTS, BLOCK, FACTS))};
  add_data(blocks, content);
  return blocks;
}
// Fetches BIG.DAT from the PC, stores it back as S.DAT, and quits.
std::vector<Bytes> fetches_and_stores(const std::string& content) {
  std::vector<Bytes> blocks = {bytes_of(qx::make_fetch_request(BLOCK, "BIG.DAT")), short_message(qx::ST_EXISTS),
                               bytes_of(qx::make_store_request(BLOCK, FACTS, "S.DAT"))};
  add_data(blocks, content);
  blocks.push_back(short_message(qx::REQ_QUIT));
  return blocks;
}

struct DisplayCase {
  const char* name;
  std::vector<std::string> command;
  bool file_on_pc;  // where BIG.DAT starts: the PC or the handheld
  std::vector<Bytes> (*handheld)(const std::string& content);
  const char* arrives_on_pc;  // the PC file that receives it, or ""
  bool handheld_receives;     // the file's data goes to the handheld
  int exit_code;
  int files;           // files whose data moves
  std::string output;  // the whole output, redirected
};

void PrintTo(const DisplayCase& c, std::ostream* out) { *out << c.name; }

const std::vector<DisplayCase>& display_cases() {
  static const std::vector<DisplayCase> cases = {
      {"Send", {"/t", "BIG.DAT"}, true, stores, "", true, 0, 1,
       waiting() + cleared() + "Transmitting BIG.DAT" + SUCCESSFUL + cleared() + summary(1, 1)},
      {"Fetch", {"/r", "BIG.DAT", "X.DAT"}, false, lists_and_gives, "X.DAT", false, 0, 1,
       waiting() + cleared() + waiting() + cleared() + "Receiving X.DAT" + SUCCESSFUL + cleared() + summary(1, 1)},
      {"ServerBothWays", {"/s"}, true, fetches_and_stores, "S.DAT", true, 0, 2,
       waiting() + waiting() + cleared() + "Transmitting BIG.DAT" + SUCCESSFUL + waiting() + cleared() +
           "Receiving S.DAT" + SUCCESSFUL + waiting() + "\r\n"},
      {"RefusedAfterTheData", {"/t", "BIG.DAT"}, true, refuses_after_the_data, "", true, 2, 1,
       waiting() + cleared() + "Transmitting BIG.DAT" + REFUSED + cleared() + summary(0, 1)},
  };
  return cases;
}

// One run of the command line in a scratch folder as the current one.
struct Ran {
  std::string output;
  int exit_code = -1;
  std::string arrived;        // the PC file that received the data
  std::string handheld_got;   // every block the PC sent, one after the other
};

Ran run_command(const DisplayCase& c, const std::string& content, int columns) {
  const front_test::ScratchDir pc;
  const test_support::InDirectory here(pc.path());
  if (c.file_on_pc) pc.file("BIG.DAT", content);
  test_support::BlockHandheld handheld(c.handheld(content));
  FakeClock clock;
  test_support::FakeLine line(clock, handheld);
  test_support::TestKeys keys("Y", [&handheld] { return handheld.finished(); }, true);
  // The handheld takes two ticks over each block: time for the next count.
  handheld.on_passed = [&clock](const test_support::BlockHandheld::Passed&) {
    clock.advance(qx::PROGRESS_TICKS * FakeClock::STEPS_PER_TICK);
  };
  const test_support::QxEnded ended = test_support::run_qx_in_process(c.command, line, clock, keys, -1, nullptr, columns);
  Ran ran{ended.output, ended.exit_code, {}, {}};
  if (*c.arrives_on_pc != '\0') ran.arrived = front_test::read_file(pc / c.arrives_on_pc);
  for (const auto& block : handheld.passed()) {
    if (block.from_pc) ran.handheld_got.append(block.data.begin(), block.data.end());
  }
  return ran;
}

class ProgressDisplay : public ::testing::TestWithParam<DisplayCase> {
 protected:
  void check_the_file_moved(const Ran& ran) const {
    const DisplayCase& c = GetParam();
    if (*c.arrives_on_pc != '\0') {
      EXPECT_EQ(ran.arrived, content);
    }
    EXPECT_EQ(ran.handheld_got.find(content) != std::string::npos, c.handheld_receives);
  }
  const std::string content = test_support::filler(FILE_SIZE);
};

TEST_P(ProgressDisplay, RedirectedOutputHoldsOnlyTheOrdinaryLines) {
  const Ran ran = run_command(GetParam(), content, 0);
  EXPECT_EQ(ran.output, GetParam().output);
  EXPECT_EQ(ran.exit_code, GetParam().exit_code);
  check_the_file_moved(ran);
}

TEST_P(ProgressDisplay, ATerminalSeesEachCountRiseBlockByBlockAndTakenOff) {
  const Ran ran = run_command(GetParam(), content, 80);
  const front_test::Stripped stripped = front_test::strip_counts(ran.output);
  EXPECT_EQ(stripped.text, GetParam().output);
  EXPECT_EQ(stripped.shown, std::vector<std::vector<int>>(static_cast<std::size_t>(GetParam().files), TENTHS))
      << ran.output;
  EXPECT_EQ(ran.exit_code, GetParam().exit_code);
  check_the_file_moved(ran);
}

INSTANTIATE_TEST_SUITE_P(Operations, ProgressDisplay, ::testing::ValuesIn(display_cases()),
                         [](const ::testing::TestParamInfo<DisplayCase>& param) { return param.param.name; });

}  // namespace
