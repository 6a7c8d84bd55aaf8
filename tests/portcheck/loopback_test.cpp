// The loopback self-test on a port that plays the plug: every combination
// followed and rates given, or the line that does not follow named.
#include <gtest/gtest.h>

#include <ostream>
#include <sstream>

#include "platform/dos/clock.h"
#include "portcheck/loopback.h"
#include "tests/support/fake_clock.h"

namespace {

// The plug: Select shows D0 and Paper End shows D1, unless a line is stuck.
class PlugPort : public port::Port {
 public:
  // A stuck_bit of -1 means that no line is stuck; otherwise it is the number of the status bit
  // held at stuck_level.
  explicit PlugPort(int stuck_bit = -1, int stuck_level = 0) : stuck_bit_(stuck_bit), stuck_level_(stuck_level) {}
  void write_data(std::uint8_t value) override {
    data_ = value;
    ++writes;
  }
  std::uint8_t read_status() override {
    // D0 moves from bit 0 to bit 4 (Select) and D1 from bit 1 to bit 5 (Paper End): data 0x01
    // reads as 0x10, and 0x02 as 0x20.
    std::uint8_t status = static_cast<std::uint8_t>((data_ & 1) << 4 | (data_ >> 1 & 1) << 5);
    if (stuck_bit_ >= 0) {
      // The bit is cleared first and then set to the stuck level, so both levels work: with bit 4
      // stuck at 0 the status 0x10 becomes 0x00, and with bit 4 stuck at 1 the status 0x00 becomes
      // 0x10.
      status = static_cast<std::uint8_t>((status & ~(1u << stuck_bit_)) | static_cast<unsigned>(stuck_level_) << stuck_bit_);
    }
    return status;
  }
  int writes = 0;
  std::uint8_t data_ = 0x02;

 private:
  int stuck_bit_;
  int stuck_level_;
};

class Loopback : public ::testing::Test {
 protected:
  void SetUp() override { dos::set_clock(&clock_); }
  // The clock is taken back before clock_ goes with the fixture, so no pointer to a dead object
  // stays behind for later tests.
  void TearDown() override { dos::set_clock(nullptr); }
  // A microsecond passes at every look at the time.
  std::function<std::uint64_t()> now_ns = [this] { return now_ += 1000; };
  std::ostringstream out;

 private:
  test_support::FakeClock clock_;
  // In nanoseconds, hence the step of 1000. The lambda above reads it only when called, after the
  // fixture has been built.
  std::uint64_t now_ = 0;
};

TEST_F(Loopback, APlugThatFollowsPassesEveryCombinationAndGivesTheRates) {
  PlugPort plug;
  const portcheck::LoopbackResult result = portcheck::run_loopback(plug, now_ns, out);
  EXPECT_TRUE(result.faults.empty());
  for (const char* line : {"D0 0 D1 0 -> Select 0 Paper End 0: followed", "D0 1 D1 0 -> Select 1 Paper End 0: followed",
                           "D0 0 D1 1 -> Select 0 Paper End 1: followed", "D0 1 D1 1 -> Select 1 Paper End 1: followed"}) {
    EXPECT_NE(out.str().find(line), std::string::npos) << line << "\n" << out.str();
  }
  // Each access and each look at the time costs a microsecond here: the
  // rates follow from the counts.
  EXPECT_GT(result.accesses_per_second, 100'000);
  EXPECT_GT(result.round_trips_per_second, 100'000);
  EXPECT_NE(out.str().find("port accesses a second"), std::string::npos);
  EXPECT_NE(out.str().find("bytes a second"), std::string::npos);
  EXPECT_EQ(plug.data_, 0x02) << "the lines are left idle";
}

struct StuckCase {
  const char* name;
  int bit;
  int level;
  const char* fault;
  // A row in which the stuck level differs from the driven one: Select stuck at 0 shows only while
  // D0 is 1, and stuck at 1 only while D0 is 0.
  const char* wrong_row;
};

// GoogleTest finds this overload by the parameter's type and prints the name in place of the
// struct's raw bytes.
void PrintTo(const StuckCase& stuck, std::ostream* out) { *out << stuck.name; }

// WithParamInterface adds GetParam to the existing fixture; TestWithParam would bring in a second
// testing::Test base.
class StuckLine : public Loopback, public ::testing::WithParamInterface<StuckCase> {};

TEST_P(StuckLine, IsNamedWithItsPinsAndNoRateIsGiven) {
  PlugPort plug(GetParam().bit, GetParam().level);
  const portcheck::LoopbackResult result = portcheck::run_loopback(plug, now_ns, out);
  // This has to be an ASSERT: faults[0] is read next and must exist.
  ASSERT_EQ(result.faults.size(), 1u) << out.str();
  EXPECT_EQ(result.faults[0], GetParam().fault);
  EXPECT_NE(out.str().find(GetParam().wrong_row), std::string::npos) << out.str();
  EXPECT_EQ(out.str().find("bytes a second"), std::string::npos);
  EXPECT_EQ(plug.data_, 0x02) << "the lines are left idle";
}

INSTANTIATE_TEST_SUITE_P(
    EachLineEachLevel, StuckLine,
    ::testing::Values(StuckCase{"SelectLow", 4, 0, "Select does not follow D0 (pins 2 and 13)",
                                "D0 1 D1 0 -> Select 0 Paper End 0: NOT followed"},
                      StuckCase{"SelectHigh", 4, 1, "Select does not follow D0 (pins 2 and 13)",
                                "D0 0 D1 0 -> Select 1 Paper End 0: NOT followed"},
                      StuckCase{"PaperEndLow", 5, 0, "Paper End does not follow D1 (pins 3 and 12)",
                                "D0 0 D1 1 -> Select 0 Paper End 0: NOT followed"}),
    [](const ::testing::TestParamInfo<StuckCase>& stuck) { return std::string(stuck.param.name); });

}  // namespace
