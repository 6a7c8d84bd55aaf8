#include "transfer/link/link_call.h"

#include <gtest/gtest.h>

#include <ostream>
#include <vector>

#include "tests/support/scripted_peer.h"
#include "transfer/link/line.h"

namespace {

using test_support::cut;
using test_support::FakeClock;
using test_support::frame_of;
using test_support::PeerScript;
using test_support::receiver_of_block;
using test_support::receives;
using test_support::sender_of_frame;
using test_support::sends;
using Bytes = std::vector<std::uint8_t>;

using LinkCallTest = test_support::LinkFixture;

// Length and data add up to 3 + 1 + 2 + 3 = 9, so the checksum is 0x100 - 9 = 0xF7.
const Bytes ONE_TWO_THREE{0x01, 0x02, 0x03};

// Lists the delays in the order they were asked for; waiting for an edge is not a sleep and does
// not appear here.
std::vector<std::int32_t> sleep_lengths(const FakeClock& clock) {
  std::vector<std::int32_t> lengths;
  for (const auto& sleep : clock.sleeps) lengths.push_back(sleep.ticks);
  return lengths;
}

TEST_F(LinkCallTest, SendPutsTheFrameOnTheWireAfterThePeersSync) {
  peer.play(receiver_of_block(3, 0xF7));
  EXPECT_EQ(qx::link_send(ONE_TWO_THREE.data(), 3), qx::LINK_OK);
  EXPECT_EQ(peer.received, (Bytes{0xA5, 0x03, 0x00, 0x01, 0x02, 0x03, 0xF7}));
  EXPECT_EQ(peer.bytes_sent, 2u) << "the sync byte and the acknowledgement";
  EXPECT_EQ(sleep_lengths(clock), std::vector<std::int32_t>{2}) << "the turnaround after the sync byte";
  EXPECT_EQ(peer.pc_lines() & 0x02, 0x02);
}

TEST_F(LinkCallTest, ReceiveTakesTheFrameAndAcknowledgesWithItsChecksum) {
  peer.play(sender_of_frame({0xA5, 0x03, 0x00, 0x01, 0x02, 0x03, 0xF7}));
  // The 0xEE filling shows that bytes beyond the received length are left alone.
  Bytes buffer(8, 0xEE);
  std::size_t received = 0;
  EXPECT_EQ(qx::link_receive(buffer.data(), buffer.size(), &received), qx::LINK_OK);
  EXPECT_EQ(received, 3u);
  EXPECT_EQ(buffer, (Bytes{0x01, 0x02, 0x03, 0xEE, 0xEE, 0xEE, 0xEE, 0xEE}));
  // The acknowledgement repeats the frame's checksum.
  EXPECT_EQ(peer.received, (Bytes{0x5A, 0xF7}));
  EXPECT_TRUE(peer.script_done());
  EXPECT_EQ(sleep_lengths(clock), std::vector<std::int32_t>{2}) << "the turnaround before the acknowledgement";
}

TEST_F(LinkCallTest, TheSenderAcceptsAnAcknowledgementOfAnyValue) {
  // 0xF7 is the true checksum and the others are not. Only the arrival of a whole byte counts for
  // the sender.
  for (std::uint8_t ack : Bytes{0x00, 0xF7, 0xFF, 0x5A}) {
    peer.play(receiver_of_block(3, ack));
    EXPECT_EQ(qx::link_send(ONE_TWO_THREE.data(), 3), qx::LINK_OK) << "acknowledgement " << int(ack);
    EXPECT_TRUE(peer.script_done());
  }
}

TEST_F(LinkCallTest, ABlockAsLongAsTheCapacityPasses) {
  const Bytes data{0x10, 0x20, 0x30, 0x40};
  peer.play(sender_of_frame(frame_of(data)));
  Bytes buffer(4);
  EXPECT_EQ(qx::link_receive(buffer.data(), 4), qx::LINK_OK);
  EXPECT_EQ(buffer, data);
}

TEST_F(LinkCallTest, ABlockOneByteLongerThanTheCapacityEndsAfterTheLengthBytes) {
  peer.play(sender_of_frame(frame_of({0x10, 0x20, 0x30, 0x40})));
  // The buffer is one byte larger than the capacity passed below, so a stray fourth byte would
  // land in it and be noticed.
  Bytes buffer(4, 0xEE);
  EXPECT_EQ(qx::link_receive(buffer.data(), 3), qx::LINK_TOO_LONG);
  EXPECT_EQ(peer.bytes_sent, 3u) << "sync reply and the two length bytes only";
  // Eight edges lead the PC's 0x5A, and eight more follow each of the peer's three bytes. That
  // leaves the clock high, so the end step adds no edge.
  EXPECT_EQ(peer.pc_edges.size(), 8u + 3 * 8) << "the first data bit is not followed";
  EXPECT_EQ(buffer, Bytes(4, 0xEE));
  EXPECT_TRUE(clock.sleeps.empty()) << "no waiting before the end";
  EXPECT_EQ(peer.pc_lines() & 0x02, 0x02);
}

TEST_F(LinkCallTest, AnEmptyBlockIsReceivedAsEmpty) {
  // With no data and a length of zero the checksum is zero too.
  peer.play(sender_of_frame({0xA5, 0x00, 0x00, 0x00}));
  Bytes buffer(2, 0xEE);
  // Starts at a wrong value, so the zero must really have been written.
  std::size_t received = 99;
  EXPECT_EQ(qx::link_receive(buffer.data(), 2, &received), qx::LINK_OK);
  EXPECT_EQ(received, 0u);
  EXPECT_EQ(buffer, Bytes(2, 0xEE));
  EXPECT_EQ(peer.received, (Bytes{0x5A, 0x00}));
}

TEST_F(LinkCallTest, ABlockLongerThanItsLengthFieldIsNotSent) {
  // 0x10000 is one more than the two length bytes can hold; cut to 16 bits it would announce an
  // empty block.
  const Bytes data(0x10000, 0x11);
  peer.play(receiver_of_block(data.size(), 0));
  EXPECT_EQ(qx::link_send(data.data(), data.size()), qx::LINK_TOO_LONG);
  // The refusal comes before the peer's sync byte is even followed, so the peer sees nothing of
  // it.
  EXPECT_TRUE(peer.received.empty());
  EXPECT_EQ(peer.bytes_sent, 0u);
}

// One place at which the peer falls silent, and the result the PC must report for it. With 0 edges
// the step never begins; up to 7 leaves its byte incomplete.
struct Cutoff {
  bool pc_sends;
  std::size_t step;  // the peer's byte step that stops
  int edges;         // edges of it that the peer still makes or follows
  int expected;
  const char* what;
};

// Lets a failing case be printed by its description instead of as raw bytes.
std::ostream& operator<<(std::ostream& out, const Cutoff& row) { return out << row.what; }

// The peer's byte steps, PC sending: 0 sync 0x5A, 1 reply 0xA5, 2 and 3
// length, 4 to 6 data, 7 checksum, 8 acknowledgement. PC receiving: the same
// with 0 the PC's 0x5A, 1 to 7 the peer's frame, 8 the PC's acknowledgement.
class TimeoutClassification : public test_support::LinkFixture, public ::testing::WithParamInterface<Cutoff> {};

TEST_P(TimeoutClassification, TheStepThatWasCutOffGivesTheResult) {
  const Cutoff& row = GetParam();
  // The complete script for the chosen direction, which is then cut at the row's step.
  const PeerScript whole = row.pc_sends ? receiver_of_block(3, 0xF7) : sender_of_frame(frame_of(ONE_TWO_THREE));
  peer.play(cut(whole, row.step, row.edges));
  Bytes buffer(3);
  const std::uint64_t start = clock.now();
  const int result = row.pc_sends ? qx::link_send(ONE_TWO_THREE.data(), 3) : qx::link_receive(buffer.data(), 3);
  EXPECT_EQ(result, row.expected) << row.what;
  // The operation ended at the timeout itself: one edge timeout after the
  // PC's last edge (or after the start, when it made none), nothing added.
  std::uint64_t last_move = start;
  for (const auto& edge : peer.pc_edges) {
    // Counting the end step's edge would make the measured wait zero.
    if (edge.at < clock.now()) last_move = edge.at;  // the end step's own edge comes at the end
  }
  EXPECT_GE(clock.periods_since(last_move), 8.0) << row.what;
  EXPECT_LE(clock.periods_since(last_move), 9.0) << row.what;
  EXPECT_EQ(peer.pc_writes.back(), 0x02) << row.what << ": the end step leaves the clock high";
}

INSTANTIATE_TEST_SUITE_P(
    EveryStep, TimeoutClassification,
    ::testing::Values(Cutoff{true, 0, 0, qx::LINK_NO_SYNC, "send: no 0x5A at all"},
                      Cutoff{true, 0, 5, qx::LINK_NO_SYNC, "send: 0x5A cut off"},
                      Cutoff{true, 1, 3, qx::LINK_NO_SYNC, "send: 0xA5 not followed"},
                      Cutoff{true, 2, 0, qx::LINK_TIMEOUT, "send: length low byte"},
                      Cutoff{true, 3, 6, qx::LINK_TIMEOUT, "send: length high byte"},
                      Cutoff{true, 5, 7, qx::LINK_TIMEOUT, "send: a data byte"},
                      Cutoff{true, 7, 4, qx::LINK_TIMEOUT, "send: checksum"},
                      Cutoff{true, 8, 0, qx::LINK_BAD_BLOCK, "send: no acknowledgement"},
                      Cutoff{true, 8, 6, qx::LINK_BAD_BLOCK, "send: acknowledgement cut off"},
                      Cutoff{false, 0, 0, qx::LINK_NO_SYNC, "receive: 0x5A not followed"},
                      Cutoff{false, 0, 7, qx::LINK_NO_SYNC, "receive: 0x5A followed in part"},
                      Cutoff{false, 1, 0, qx::LINK_PEER_RECEIVING, "receive: 0x5A followed, no answer begun"},
                      Cutoff{false, 1, 4, qx::LINK_NO_SYNC, "receive: 0xA5 cut off"},
                      Cutoff{false, 2, 1, qx::LINK_TIMEOUT, "receive: length low byte"},
                      Cutoff{false, 4, 0, qx::LINK_TIMEOUT, "receive: first data byte"},
                      Cutoff{false, 7, 7, qx::LINK_TIMEOUT, "receive: checksum"},
                      Cutoff{false, 8, 0, qx::LINK_TIMEOUT, "receive: acknowledgement not followed"},
                      Cutoff{false, 8, 5, qx::LINK_TIMEOUT, "receive: acknowledgement followed in part"}));

TEST_F(LinkCallTest, AWrongSyncByteWhenSendingWaitsTwoAndNineTicksAndSendsNothing) {
  // The second step would record a 0xA5 if the PC sent one.
  peer.play({sends(0x00), receives()});
  EXPECT_EQ(qx::link_send(ONE_TWO_THREE.data(), 3), qx::LINK_NO_SYNC);
  EXPECT_EQ(sleep_lengths(clock), (std::vector<std::int32_t>{2, 9}));
  EXPECT_TRUE(peer.received.empty()) << "0xA5 is not sent";
  EXPECT_EQ(peer.pc_edges.size(), 8u) << "only the follows of the wrong byte";
  const double waited = clock.periods_since(peer.pc_edges.back().at);
  // The nine-tick delay starts on the tick that ended the two-tick one, so only the first tick can
  // be short: 10 to 11 periods in all, not 9 to 11.
  EXPECT_GE(waited, 10.0);
  EXPECT_LE(waited, 11.0);
}

// After a block that went wrong once its sender had started, the PC stays
// off the line until the sender's wait for its next edge has surely ended.
// (These waited BACKOFF_TICKS, as long as that wait, before.)
TEST_F(LinkCallTest, AWrongSyncReplyWhenReceivingWaitsUntilTheSenderGaveTheFrameUp) {
  peer.play({receives(), sends(0x00), receives()});
  Bytes buffer(3);
  EXPECT_EQ(qx::link_receive(buffer.data(), 3), qx::LINK_NO_SYNC);
  EXPECT_EQ(sleep_lengths(clock), std::vector<std::int32_t>{static_cast<std::int32_t>(qx::FRAME_GIVE_UP_TICKS)});
  EXPECT_EQ(peer.received, Bytes{0x5A});
}

TEST_F(LinkCallTest, ABadChecksumWaitsUntilTheSenderGaveTheBlockUpAndSendsNoAcknowledgement) {
  Bytes frame = frame_of(ONE_TWO_THREE);
  frame.back() ^= 0x01;
  peer.play(sender_of_frame(frame));
  Bytes buffer(3);
  EXPECT_EQ(qx::link_receive(buffer.data(), 3), qx::LINK_BAD_BLOCK);
  EXPECT_EQ(sleep_lengths(clock), std::vector<std::int32_t>{static_cast<std::int32_t>(qx::FRAME_GIVE_UP_TICKS)});
  const double waited = clock.periods_since(peer.pc_edges.back().at);
  EXPECT_GT(waited, static_cast<double>(qx::EDGE_TIMEOUT_TICKS)) << "longer than the sender waits for the acknowledgement";
  EXPECT_EQ(peer.received, Bytes{0x5A});
  EXPECT_EQ(buffer, ONE_TWO_THREE) << "the buffer keeps the bytes as they came";
}

// A 0x5A where the answer 0xA5 belongs: a peer that then keeps still waits
// to receive as well; one that goes on sending had its 0xA5 spoilt.
TEST_F(LinkCallTest, ASyncByteForAnAnswerTellsAWaitingPeerFromASpoiltSender) {
  peer.play({receives(), sends(qx::SYNC_READY)});
  Bytes buffer(3);
  EXPECT_EQ(qx::link_receive(buffer.data(), 3), qx::LINK_PEER_RECEIVING);
  EXPECT_TRUE(clock.sleeps.empty()) << "no give-up wait for a peer that is not sending";

  peer.play({receives(), sends(qx::SYNC_READY), sends(0x03), sends(0x00)});
  EXPECT_EQ(qx::link_receive(buffer.data(), 3), qx::LINK_NO_SYNC);
  EXPECT_EQ(sleep_lengths(clock), (std::vector<std::int32_t>{2, static_cast<std::int32_t>(qx::FRAME_GIVE_UP_TICKS)}))
      << "the turnaround before the second 0x5A, then the give-up wait";
}

// A peer that waits to receive as well, its 0x5A and the PC's meeting: it
// follows part of the PC's 0x5A, then opens with a 0x5A of its own after the
// PC gave its own up. The PC listens for that instead of sending again at
// once (which would meet it the same way again) and finds the peer waiting.
TEST_F(LinkCallTest, APeerWhose0x5AMetThePcsIsHeardOutAndFoundWaitingToReceive) {
  peer.play({{test_support::PeerStep::RECEIVE, 0, 2}, test_support::pauses(qx::EDGE_TIMEOUT_TICKS + 1),
             sends(qx::SYNC_READY)});
  Bytes buffer(3);
  EXPECT_EQ(qx::link_receive(buffer.data(), 3), qx::LINK_PEER_RECEIVING);
  EXPECT_EQ(peer.pc_lines() & 0x02, 0x02) << "the clock left high";
}

// A sender waits for the peer to lead, so its clock never leaves the high level and the end step
// changes nothing.
TEST_F(LinkCallTest, APeerThatNeverAnswersEndsASendWithoutAnyEdge) {
  EXPECT_EQ(qx::link_send(ONE_TWO_THREE.data(), 3), qx::LINK_NO_SYNC);
  EXPECT_TRUE(peer.pc_edges.empty());
}

TEST_F(LinkCallTest, APeerThatNeverAnswersEndsAReceiveAfterTheFirstEdge) {
  Bytes buffer(3);
  EXPECT_EQ(qx::link_receive(buffer.data(), 3), qx::LINK_NO_SYNC);
  // A receiver leads with 0x5A, so its clock has already fallen when the timeout comes and must be
  // raised again.
  ASSERT_EQ(peer.pc_edges.size(), 2u) << "the first falling edge, then the end step";
  EXPECT_EQ(peer.pc_edges[0].clock, 0);
  EXPECT_EQ(peer.pc_edges[1].clock, 1);
}

// An operation number with its result and delay; the high byte varies between rows to show that it
// has no influence.
struct OperationRow {
  std::uint16_t operation;
  int expected;
  std::int32_t sleep;  // ticks of the one delay, 0 for none
};

std::ostream& operator<<(std::ostream& out, const OperationRow& row) {
  return out << "operation 0x" << std::hex << row.operation;
}

class OperationNumbers : public test_support::LinkFixture, public ::testing::WithParamInterface<OperationRow> {};

TEST_P(OperationNumbers, OnlyTheLowByteSelectsAndEveryOneEndsWithTheClockHigh) {
  const OperationRow& row = GetParam();
  // Takes the lines out of idle first, so that 0x02 afterwards is the operation's own doing.
  qx::put_lines(1, 0);
  // These operations move no block, so they are called without a buffer.
  EXPECT_EQ(qx::link_call(row.operation, nullptr, 0), row.expected);
  EXPECT_EQ(peer.pc_lines(), 0x02);
  EXPECT_EQ(sleep_lengths(clock), row.sleep == 0 ? std::vector<std::int32_t>{} : std::vector<std::int32_t>{row.sleep});
}

// 0xFF04 pauses for nine ticks just as LINK_PAUSE does, because only 0x04 counts. 0x3110 is
// refused for its low byte 0x10, even though its high byte differs from that of the other refused
// numbers.
INSTANTIATE_TEST_SUITE_P(OpenClosePauseAndUnknown, OperationNumbers,
                         ::testing::Values(OperationRow{qx::LINK_OPEN, qx::LINK_OK, 0},
                                           OperationRow{qx::LINK_CLOSE, qx::LINK_OK, 0},
                                           OperationRow{qx::LINK_PAUSE, qx::LINK_OK, 9},
                                           OperationRow{0x0002, qx::LINK_OK, 0}, OperationRow{0xFF04, qx::LINK_OK, 9},
                                           OperationRow{0x3005, qx::LINK_BAD_OPERATION, 0},
                                           OperationRow{0x30FF, qx::LINK_BAD_OPERATION, 0},
                                           OperationRow{0x3100 | 0x10, qx::LINK_BAD_OPERATION, 0}));

TEST_F(LinkCallTest, TheHighByteOfAReceiveIsNotExamined) {
  peer.play(sender_of_frame(frame_of(ONE_TWO_THREE)));
  Bytes buffer(3);
  // Low byte 1 selects receiving, here with a high byte of zero.
  EXPECT_EQ(qx::link_call(0x0001, buffer.data(), 3), qx::LINK_OK);
  EXPECT_EQ(buffer, ONE_TWO_THREE);
}

// A send ends with the PC following the acknowledgement; a receive that
// comes at once must not lead before that follow has had time to be seen.
TEST_F(LinkCallTest, AReceiveRightAfterASendStartsWithTheTurnaround) {
  // Both scripts are queued beforehand, so the peer goes from the acknowledgement straight to
  // waiting for the PC's sync byte.
  peer.play(receiver_of_block(3, 0xF7));
  peer.play(sender_of_frame(frame_of({0x09})));
  ASSERT_EQ(qx::link_send(ONE_TWO_THREE.data(), 3), qx::LINK_OK);
  const std::size_t edges_of_send = peer.pc_edges.size();
  const std::uint64_t follow = peer.pc_edges.back().at;
  // Drops the send's own turnaround, so the first entry below belongs to the receive.
  clock.sleeps.clear();
  Bytes buffer(1);
  ASSERT_EQ(qx::link_receive(buffer.data(), 1), qx::LINK_OK);
  ASSERT_GE(clock.sleeps.size(), 1u);
  EXPECT_EQ(clock.sleeps[0].ticks, 2);
  // The number of edges made by the send is also the index of the first edge of the receive. The
  // gap runs from the last follow to that edge.
  const auto gap = peer.pc_edges[edges_of_send].at - follow;
  EXPECT_GE(static_cast<double>(gap) / FakeClock::STEPS_PER_TICK, 1.0);
  EXPECT_EQ(buffer, Bytes{0x09});
}

}  // namespace
