// QX_WAIT=SECONDS on QX's command line, in one process on the fake clock
// with nothing at the other end of the line: each send, fetch or list ends
// as a communications error once that long has passed, with a non-zero exit
// code; server mode still waits until Esc; a value that is no number of
// seconds ends QX before the port is used.
#include <gtest/gtest.h>
#include <stdlib.h>

#include "platform/dos/clock.h"
#include "tests/support/test_keys.h"
#include "tests/transfer/protocol/in_process.h"

namespace qxtest {
namespace {

class WaitSetting {
 public:
  explicit WaitSetting(const char* value) { setenv("QX_WAIT", value, 1); }
  ~WaitSetting() { unsetenv("QX_WAIT"); }
  WaitSetting(const WaitSetting&) = delete;
  WaitSetting& operator=(const WaitSetting&) = delete;
};

constexpr std::uint32_t TWO_SECONDS = 37;  // ticks
constexpr std::uint32_t FIVE_SECONDS = 92;
constexpr std::uint32_t TEN_SECONDS = 183;

TEST(QxWait, EachOperationEndsAsACommunicationsErrorOnceTheWaitPasses) {
  HandheldFolders folders;
  const InDirectory in_pc_folder(folders.pc_dir);
  write_file(folders.pc("F.TXT"), "x");
  const WaitSetting wait("2");
  for (const std::vector<std::string>& arguments :
       std::vector<std::vector<std::string>>{{"/l", "*.*"}, {"/r", "F.TXT"}, {"/t", "F.TXT"}}) {
    SCOPED_TRACE(arguments[0]);
    FakeClock clock;
    SilentLine silent;
    test_support::TestKeys keys;
    const std::uint32_t start = clock.ticks();
    const QxEnded waited = run_qx_in_process(arguments, silent, clock, keys);
    EXPECT_EQ(waited.exit_code, 2);
    EXPECT_NE(waited.output.find("Communications error"), std::string::npos) << waited.output;
    EXPECT_FALSE(keys.esc_given());
    EXPECT_GE(clock.ticks() - start, TWO_SECONDS);
    EXPECT_LT(clock.ticks() - start, FIVE_SECONDS);
  }
}

// The simulated Corvantix as a slow handheld, each edge about 0.3 s late:
// inside the edge timeout, so no byte is ever cut off, but a byte takes
// seconds. The wait bounds each exchange as a whole, not each edge.
struct SlowHandheld : InProcess {
  SlowHandheld() {
    write_file(handheld("A.TXT"), "a");
    write_file(handheld("B.TXT"), "b");
    serve({"--edge-delay", "300"});
  }
  // The listing of *.*, and how many ticks it took.
  QxEnded list(std::uint32_t& took) {
    const std::uint32_t start = clock.ticks();
    QxEnded listed = qx({"/l", "*.*"});
    took = clock.ticks() - start;
    return listed;
  }
};

TEST(QxWait, AHandheldAnsweringEachEdgeLateEndsTheListingAsACommunicationsErrorInTime) {
  SlowHandheld run;
  const WaitSetting wait("2");
  std::uint32_t took = 0;
  const QxEnded listed = run.list(took);
  EXPECT_EQ(listed.exit_code, 2);
  EXPECT_NE(listed.output.find("Communications error"), std::string::npos) << listed.output;
  EXPECT_GE(took, TWO_SECONDS);
  EXPECT_LT(took, TEN_SECONDS);
}

TEST(QxWait, WithoutItTheHandheldAnsweringEachEdgeLateIsWaitedFor) {
  SlowHandheld run;
  std::uint32_t took = 0;
  const QxEnded listed = run.list(took);
  EXPECT_EQ(listed.exit_code, 0) << listed.output;
  EXPECT_NE(listed.output.find("B.TXT"), std::string::npos) << listed.output;
  EXPECT_GT(took, TEN_SECONDS) << "the slow handheld was not slow";
}

TEST(QxWait, ServerModeWaitsForRequestsUntilEsc) {
  HandheldFolders folders;
  const InDirectory in_pc_folder(folders.pc_dir);
  const WaitSetting wait("1");
  FakeClock clock;
  SilentLine silent;
  const std::uint32_t start = clock.ticks();
  test_support::TestKeys keys("", [&] { return clock.ticks() - start > FIVE_SECONDS; });
  const QxEnded run = run_qx_in_process({"/s"}, silent, clock, keys);
  EXPECT_TRUE(keys.esc_given());
  EXPECT_EQ(run.exit_code, 0);
  EXPECT_EQ(run.output.find("Communications error"), std::string::npos) << run.output;
}

TEST(QxWait, AValueThatIsNoNumberOfSecondsEndsQxWithOneLine) {
  HandheldFolders folders;
  const InDirectory in_pc_folder(folders.pc_dir);
  for (const char* value : {"0", "-1", "two", "2s", "86401"}) {
    SCOPED_TRACE(value);
    const WaitSetting wait(value);
    FakeClock clock;
    SilentLine silent;
    test_support::TestKeys keys;
    ::testing::internal::CaptureStderr();
    const QxEnded run = run_qx_in_process({"/l", "*.*"}, silent, clock, keys);
    const std::string errors = ::testing::internal::GetCapturedStderr();
    EXPECT_EQ(run.exit_code, 2);
    EXPECT_EQ(run.output, "");
    EXPECT_EQ(errors.rfind(std::string("QX: QX_WAIT=") + value + ": ", 0), 0u) << errors;
    EXPECT_EQ(std::count(errors.begin(), errors.end(), '\n'), 1) << errors;
  }
}

}  // namespace
}  // namespace qxtest
