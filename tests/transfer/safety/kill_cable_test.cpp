// QX ended in the middle of replacing a PC file, over the virtual cable
// against the simulated Corvantix: an overwriting fetch (QX /r, answered "y")
// and an overwriting store in server mode (QX /s), each ended by SIGINT,
// SIGTERM, SIGKILL or the cable file cut short (SIGBUS in QX) at a different
// point of the data. The old file stays as it was each time; every way out
// but SIGKILL takes the part-file with it, and SIGKILL leaves it, hidden and
// unlocked, for the next replacement of the file to remove.
#include <gtest/gtest.h>
#include <sched.h>

#include <chrono>
#include <csignal>
#include <filesystem>
#include <thread>

#include "tests/support/files.h"
#include "tests/support/patience.h"
#include "tests/support/wait_for.h"
#include "tests/transfer/protocol/transfer_session.h"

namespace qxtest {
namespace {

const std::string OLD = "the user's own file, which must survive\n";
// Twelve data blocks: enough for the kills to come between blocks, few
// enough to move in seconds over a busy machine's cable.
constexpr std::size_t NEW_SIZE = 12000;
const std::string BLOCK_SIZE = "1024";
const std::string PART_PREFIX = ".qx-receiving.X.TXT.";
constexpr int CABLE_CUT = 0;

struct KillPoint {
  const char* name;
  int signal;            // CABLE_CUT: the cable file cut short instead
  std::size_t received;  // bytes of the new file that have arrived when it comes
};

void PrintTo(const KillPoint& point, std::ostream* out) { *out << point.name; }

const KillPoint KILL_POINTS[] = {
    {"SigintAtTheFirstBlock", SIGINT, 1},
    {"SigtermAtAThird", SIGTERM, NEW_SIZE / 3},
    {"SigkillAtTwoThirds", SIGKILL, NEW_SIZE * 2 / 3},
    {"CableCutAtAHalf", CABLE_CUT, NEW_SIZE / 2},
};

// Whether the part-file came to hold at least size bytes in time.
bool wait_for_part(const std::string& folder, std::size_t size) {
  return test_support::wait_for([&] { return test_support::part_file_size(folder, "X.TXT") >= static_cast<long>(size); },
                                test_support::PATIENCE);
}

// Ends QX at the point, then checks the PC folder. A cut cable ends it as
// an unusable port does, with exit code 2.
void kill_at(Process& qx, const KillPoint& point, TransferSession& session) {
  ASSERT_TRUE(wait_for_part(session.pc_dir, point.received)) << qx.output();
  if (point.signal == CABLE_CUT) std::filesystem::resize_file(session.cable, 0);
  else qx.signal(point.signal);
  ASSERT_TRUE(qx.wait(test_support::PATIENCE));
  EXPECT_EQ(qx.exit_code(), point.signal == CABLE_CUT ? 2 : 128 + point.signal) << qx.errors();
  EXPECT_EQ(read_file(session.pc("X.TXT")), OLD);
  const bool part_may_stay = point.signal == SIGKILL;
  for (const auto& entry : std::filesystem::directory_iterator(session.pc_dir)) {
    const std::string name = entry.path().filename();
    EXPECT_TRUE(name == "X.TXT" || name == "QX.COM" || (part_may_stay && name.starts_with(PART_PREFIX))) << name;
  }
}

class AKilledReplacement : public ::testing::TestWithParam<KillPoint> {};

TEST_P(AKilledReplacement, OfAFetchLeavesTheOldFile) {
  TransferSession session;
  write_file(session.pc("X.TXT"), OLD);
  write_file(session.handheld("X.TXT"), filler(NEW_SIZE, 5));
  const auto simulator = session.start_simulator({"--block-size", BLOCK_SIZE});
  const auto qx = session.start_qx({"/r", "X.TXT"});
  ASSERT_TRUE(qx->wait_for_output(" - overwrite (Y/N)? ", test_support::PATIENCE)) << qx->output();
  qx->write_input("y");
  kill_at(*qx, GetParam(), session);
}

TEST_P(AKilledReplacement, OfAServerModeStoreLeavesTheOldFile) {
  TransferSession session;
  write_file(session.pc("X.TXT"), OLD);
  write_file(session.handheld("NEW.BIN"), filler(NEW_SIZE, 6));
  const auto qx = session.start_qx({"/s"});
  const auto requests = session.start_requests({"store NEW.BIN as X.TXT yes bs=" + BLOCK_SIZE, "quit"});
  kill_at(*qx, GetParam(), session);
}

INSTANTIATE_TEST_SUITE_P(Points, AKilledReplacement, ::testing::ValuesIn(KILL_POINTS),
                         [](const ::testing::TestParamInfo<KillPoint>& point) { return point.param.name; });

}  // namespace
}  // namespace qxtest
