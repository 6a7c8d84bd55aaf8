/*
 * Drives the byte-level line calls against a scripted peer on a fake clock, so that levels, their
 * order and waiting times can be checked exactly. A test queues the peer's part with play before
 * it calls the link, since the call returns only once the peer has followed or the wait has timed
 * out. The peer records the PC's writes, clock edges and received bytes, while the clock records
 * sleeps and tick readings. These records grow through a whole test, so tests that move several
 * bytes note the size beforehand or index past the earlier entries.
 */
#include "transfer/link/line.h"

#include <gtest/gtest.h>

#include <vector>

#include "platform/port/current_port.h"
#include "tests/support/scripted_peer.h"

namespace {

using test_support::FakeClock;
using test_support::LinkFixture;
using test_support::receives;
using test_support::sends;

using LineTest = LinkFixture;

std::vector<int> data_at_edges(const test_support::ScriptedPeer& peer) {
  std::vector<int> levels;
  for (const auto& edge : peer.pc_edges) levels.push_back(edge.data);
  return levels;
}

TEST_F(LineTest, SendsTheBitsMostSignificantFirstOneAnEdge) {
  peer.play({receives()});
  qx::line_send_byte(0x5A);
  // 0x5A is 01011010 in binary, read here from left to right. The clock starts high, so eight
  // toggles begin with low and end high again.
  EXPECT_EQ(data_at_edges(peer), (std::vector<int>{0, 1, 0, 1, 1, 0, 1, 0}));
  std::vector<int> clock_levels;
  for (const auto& edge : peer.pc_edges) clock_levels.push_back(edge.clock);
  EXPECT_EQ(clock_levels, (std::vector<int>{0, 1, 0, 1, 0, 1, 0, 1}));
  EXPECT_EQ(peer.received, std::vector<std::uint8_t>{0x5A});
  EXPECT_EQ(peer.pc_lines() & 0x02, 0x02) << "a byte ends with the PC's clock high";
}

TEST_F(LineTest, PresentsEachBitBeforeTheEdgeThatCarriesIt) {
  for (std::uint8_t value : std::vector<std::uint8_t>{0x5A, 0xA5, 0x0F, 0xF0}) {
    peer.play({receives()});
    const std::size_t first = peer.pc_writes.size();
    qx::line_send_byte(value);
    std::uint8_t before = 0x02;
    for (std::size_t i = first; i < peer.pc_writes.size(); ++i) {
      const std::uint8_t now = peer.pc_writes[i];
      // Bit 0x02 of a write is the clock and bit 0x01 the data. A write that toggles the clock
      // must leave the data as the write before it set it, or the peer could sample a bit that is
      // still changing.
      if (((now ^ before) & 0x02) != 0) {
        EXPECT_EQ(now & 0x01, before & 0x01) << "value " << int(value) << ": data changed with the clock";
      }
      before = now;
    }
  }
}

TEST_F(LineTest, AFastPeerCostsNoTickReading) {
  peer.play({receives()});
  qx::line_send_byte(0x3C);
  // The PC received nothing before, so no turnaround either.
  EXPECT_EQ(clock.tick_reads, 0u);
  EXPECT_EQ(peer.received, std::vector<std::uint8_t>{0x3C});
}

TEST_F(LineTest, ReceivesTheBitsOfThePeersEdgesWithItsOwnDataLow) {
  for (std::uint8_t value : std::vector<std::uint8_t>{0x00, 0xFF, 0x5A, 0xA5, 0x81, 0x7E}) {
    peer.play({sends(value)});
    const std::size_t first = peer.pc_edges.size();
    EXPECT_EQ(qx::line_receive_byte(), value);
    ASSERT_EQ(peer.pc_edges.size() - first, 8u) << "the PC follows each of the eight edges";
    for (std::size_t i = first; i < peer.pc_edges.size(); ++i) EXPECT_EQ(peer.pc_edges[i].data, 0);
    EXPECT_TRUE(peer.script_done()) << "the peer saw its last edge followed";
  }
  EXPECT_EQ(clock.tick_reads, 0u);
}

TEST_F(LineTest, APeerThatStopsFollowingEndsTheByteEightToNineTicksAfterTheEdge) {
  // The peer follows two edges and then stops, so the third is the one left unanswered.
  peer.play(test_support::cut({receives()}, 0, 2));
  EXPECT_THROW(qx::line_send_byte(0xFF), qx::LineTimeout);
  ASSERT_EQ(peer.pc_edges.size(), 3u) << "nothing more is written after the unanswered third edge";
  const double waited = clock.periods_since(peer.pc_edges[2].at);
  EXPECT_GE(waited, 8.0);
  EXPECT_LE(waited, 9.0);
}

TEST(LineWrapTest, AWaitAcrossTheWrapOfTheTickCountStillEndsAfterNineTicks) {
  // 0xFFFFFFFC plus four is 2^32, where a 32-bit count returns to zero. A deadline compared as a
  // plain number would go wrong here; the elapsed difference does not.
  FakeClock clock(0xFFFFFFFCull);  // the count wraps four ticks into the wait
  test_support::ScriptedPeer silent(clock);
  dos::set_clock(&clock);
  port::set_port(&silent);
  const std::uint64_t start = clock.now();
  EXPECT_THROW(qx::await_peer_clock(0), qx::LineTimeout);
  const double waited = clock.periods_since(start);
  EXPECT_GE(waited, 8.0);
  EXPECT_LE(waited, 9.0);
  // Both objects are locals of this test, which has no fixture to detach them, so the global
  // pointers must be cleared before they go out of scope.
  port::set_port(nullptr);
  dos::set_clock(nullptr);
}

TEST_F(LineTest, AwaitReturnsTheReadingInWhichTheLevelWasSeen) {
  peer.play({sends(0x80)});  // first edge: clock low with Select high
  EXPECT_EQ(qx::await_peer_clock(0), 0x10);
}

// The PC's last edge after receiving is a follow; before it leads again the
// lines rest for the turnaround, so that a peer that sleeps still sees it.
TEST_F(LineTest, LeadingRightAfterReceivingWaitsTheTurnaroundFirst) {
  peer.play({sends(0x33), receives(), receives()});
  qx::line_receive_byte();
  const std::uint64_t follow = peer.pc_edges.back().at;
  qx::line_send_byte(0x44);
  ASSERT_EQ(clock.sleeps.size(), 1u);
  EXPECT_EQ(clock.sleeps[0].ticks, static_cast<std::int32_t>(qx::TURNAROUND_TICKS));
  // Edges 0 to 7 followed the received byte, so edge 8 is the first of 0x44.
  EXPECT_GE(static_cast<double>(peer.pc_edges[8].at - follow) / FakeClock::STEPS_PER_TICK, 1.0);
  qx::line_send_byte(0x55);
  EXPECT_EQ(clock.sleeps.size(), 1u) << "sending after sending needs no turnaround";
  EXPECT_EQ(peer.received, (std::vector<std::uint8_t>{0x44, 0x55}));
}

TEST_F(LineTest, ADelayBetweenReceivingAndSendingIsTheTurnaround) {
  peer.play({sends(0x33), receives()});
  qx::line_receive_byte();
  qx::delay_ticks(qx::BACKOFF_TICKS);
  qx::line_send_byte(0x44);
  // A single sleep of the back-off length shows that the explicit delay replaced the turnaround
  // and none was added.
  ASSERT_EQ(clock.sleeps.size(), 1u);
  EXPECT_EQ(clock.sleeps[0].ticks, static_cast<std::int32_t>(qx::BACKOFF_TICKS));
}

TEST_F(LineTest, DelayLastsBetweenNMinusOneAndNTickPeriods) {
  for (std::uint32_t n : {qx::TURNAROUND_TICKS, qx::BACKOFF_TICKS}) {
    const std::uint64_t start = clock.now();
    qx::delay_ticks(n);
    // A delay starts somewhere inside a tick, so its first tick may be cut short by up to a whole
    // period.
    EXPECT_GE(clock.periods_since(start), n - 1.0);
    EXPECT_LE(clock.periods_since(start), double(n));
  }
  EXPECT_TRUE(peer.pc_writes.empty()) << "a delay touches no line";
}

}  // namespace
