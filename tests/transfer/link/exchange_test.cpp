#include "transfer/link/exchange.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <string>
#include <vector>

#include "platform/dos/clock.h"
#include "platform/dos/console.h"
#include "platform/dos/dos_files.h"
#include "tests/support/scratch_dir.h"
#include "tests/support/scripted_peer.h"
#include "transfer/console/messages.h"
#include "transfer/link/direction.h"
#include "transfer/link/line.h"
#include "transfer/link/link_call.h"
#include "transfer/link/link_state.h"

namespace {

using test_support::checksum_of;
using test_support::cut;
using test_support::FakeClock;
using test_support::frame_of;
using test_support::pauses;
using test_support::PeerScript;
using test_support::receiver_of_block;
using test_support::sender_of_frame;
using test_support::slowed;
using Bytes = std::vector<std::uint8_t>;

// The checksum brings length and data bytes to zero modulo 256: 3 + 0x11 + 0x22 + 0x33 is 0x69, so
// the frame ends in 0x97.
const Bytes DATA{0x11, 0x22, 0x33};

class ExchangeTest : public test_support::LinkFixture {
 protected:
  void SetUp() override {
    LinkFixture::SetUp();
    qx::start_command();
  }

  // The PC's attempts at receiving: each opens with the sync byte 0x5A.
  std::size_t receive_attempts() const {
    // The count holds only while no acknowledgement is itself 0x5A; the one for DATA is 0x97.
    std::size_t attempts = 0;
    for (std::uint8_t byte : peer.received) attempts += byte == qx::SYNC_READY ? 1 : 0;
    return attempts;
  }

  // The lengths identify the waits in order: 2 is the turnaround before leading, 9 the back-off
  // after a failure.
  std::vector<std::int32_t> sleep_lengths() const {
    std::vector<std::int32_t> lengths;
    for (const auto& sleep : clock.sleeps) lengths.push_back(sleep.ticks);
    return lengths;
  }

  // Taking the first script by value leaves the caller's copy unchanged while the second is
  // appended.
  static PeerScript then(PeerScript first, const PeerScript& second) {
    first.insert(first.end(), second.begin(), second.end());
    return first;
  }
};

TEST_F(ExchangeTest, ABlockThatPassesAtOnceReturnsItsLength) {
  peer.play(sender_of_frame(frame_of(DATA)));
  Bytes buffer(10);
  EXPECT_EQ(qx::receive_block(buffer.data(), buffer.size()), 3u);
  EXPECT_EQ(Bytes(buffer.begin(), buffer.begin() + 3), DATA);
}

// The first attempt gives up after 8 to 9 ticks. The second is then already waiting when the peer
// starts at tick 12, well before its own timeout.
TEST_F(ExchangeTest, NoSyncIsTriedAgainAtOnce) {
  // A peer that comes up after 12 ticks: the first attempt ends without sync.
  peer.play(then({pauses(12)}, receiver_of_block(3, 0xF7)));
  qx::send_block(DATA.data(), DATA.size());
  // The peer acknowledges with 0xF7 although the frame's checksum is 0x97; the sender accepts it
  // all the same.
  EXPECT_EQ(peer.received, (Bytes{0xA5, 0x03, 0x00, 0x11, 0x22, 0x33, 0x97}));
  EXPECT_EQ(sleep_lengths(), std::vector<std::int32_t>{2}) << "no pause, only the sync turnaround";
}

TEST_F(ExchangeTest, AMissingAcknowledgementIsTriedAgainAtOnce) {
  PeerScript first = receiver_of_block(3, 0xF7);
  first.pop_back();  // no acknowledgement
  // The 12 silent ticks outlast the wait for the acknowledgement, so the second script begins
  // while the PC is in its second attempt.
  peer.play(then(then(first, {pauses(12)}), receiver_of_block(3, 0xF7)));
  qx::send_block(DATA.data(), DATA.size());
  EXPECT_TRUE(peer.script_done());
  // One frame is seven bytes here: sync, two for the length, three of data and the checksum.
  EXPECT_EQ(peer.received.size(), 14u) << "the frame went twice";
  EXPECT_EQ(sleep_lengths(), (std::vector<std::int32_t>{2, 2})) << "no pause between the attempts";
}

TEST_F(ExchangeTest, ABadChecksumIsTriedAgainOnceTheSenderGaveTheBlockUp) {
  Bytes bad = frame_of(DATA);
  bad.back() ^= 0xFF;
  PeerScript first = sender_of_frame(bad);
  first.pop_back();  // the PC sends no acknowledgement
  peer.play(then(first, sender_of_frame(frame_of(DATA))));
  Bytes buffer(3);
  EXPECT_EQ(qx::receive_block(buffer.data(), 3), 3u);
  EXPECT_EQ(buffer, DATA);
  // (The wait was BACKOFF_TICKS, no longer than the sender's wait for the
  // acknowledgement, before.)
  EXPECT_EQ(sleep_lengths(), (std::vector<std::int32_t>{static_cast<std::int32_t>(qx::FRAME_GIVE_UP_TICKS), 2}))
      << "the wait until the sender gave the block up, then the turnaround";
}

// The peer took the PC's block for something else and now waits for it:
// where the PC waits for the answer, the peer answers its 0x5A with its own
// and waits for the PC's answer until its edge timeout.
PeerScript waiting_to_receive() {
  return {test_support::receives(), test_support::sends(qx::SYNC_READY), pauses(qx::EDGE_TIMEOUT_TICKS)};
}

TEST_F(ExchangeTest, APeerFoundWaitingToReceiveGetsTheLastBlockAgainAndThenAnswers) {
  const Bytes request{0x01, 0x02};
  PeerScript script = receiver_of_block(request.size(), 0x00);
  script = then(script, waiting_to_receive());
  script = then(script, receiver_of_block(request.size(), 0x00));
  script = then(script, sender_of_frame(frame_of(DATA)));
  peer.play(script);
  qx::send_block(request.data(), request.size());
  Bytes buffer(3);
  EXPECT_EQ(qx::receive_block(buffer.data(), 3), 3u);
  EXPECT_EQ(buffer, DATA);
  const Bytes request_frame{qx::SYNC_REPLY, 0x02, 0x00, 0x01, 0x02, 0xFB};
  Bytes expected = request_frame;
  expected.push_back(qx::SYNC_READY);  // the answer the peer did not give
  expected.insert(expected.end(), request_frame.begin(), request_frame.end());
  expected.insert(expected.end(), {qx::SYNC_READY, checksum_of(DATA)});
  EXPECT_EQ(peer.received, expected) << "the request, once more after the peer's 0x5A, then the answer taken";
  EXPECT_TRUE(peer.script_done());
}

TEST_F(ExchangeTest, APeerThatKeepsWaitingToReceiveEndsTheReceiveAsACommunicationsError) {
  const Bytes request{0x01, 0x02};
  PeerScript script = receiver_of_block(request.size(), 0x00);
  for (int round = 0; round < 10; ++round) {
    script = then(script, waiting_to_receive());
    script = then(script, receiver_of_block(request.size(), 0x00));
  }
  peer.play(script);
  Bytes buffer(3);
  const int outcome = qx::set_fail_point([&] {
    qx::send_block(request.data(), request.size());
    qx::receive_block(buffer.data(), 3);
  });
  EXPECT_EQ(outcome, qx::OUTCOME_COMMS);
  std::size_t resends = 0;
  for (std::size_t i = 0; i + 1 < peer.received.size(); ++i) {
    resends += peer.received[i] == qx::SYNC_REPLY && peer.received[i + 1] == 0x02 ? 1 : 0;
  }
  EXPECT_GE(resends, 2u) << "the block went again more than once";
  EXPECT_LT(resends, 10u) << "but not without end";
}

TEST_F(ExchangeTest, ANewConnectionHasNoBlockToSendAgain) {
  const Bytes request{0x01, 0x02};
  peer.play(then(receiver_of_block(request.size(), 0x00), then(waiting_to_receive(), sender_of_frame(frame_of(DATA)))));
  qx::send_block(request.data(), request.size());
  qx::forget_last_block();
  Bytes buffer(3);
  EXPECT_EQ(qx::receive_block(buffer.data(), 3), 3u);
  EXPECT_EQ(buffer, DATA);
  EXPECT_EQ(std::count(peer.received.begin(), peer.received.end(), qx::SYNC_REPLY), 1) << "nothing was sent again";
}

TEST_F(ExchangeTest, ATimeoutInsideTheBlockPausesNineTicksWithTheClockHigh) {
  // Step 0 is the PC's sync byte, 1 the reply, 2 and 3 the length, so step 5 is the second data
  // byte; the peer makes three of its eight edges.
  PeerScript first = cut(sender_of_frame(frame_of(DATA)), 5, 3);  // stops in the second data byte
  // The peer is silent for 12 ticks, past the PC's timeout at 8 to 9 but short of the end of the
  // back-off that follows, so it is listening when the PC leads again.
  peer.play(then(then(first, {pauses(12)}), sender_of_frame(frame_of(DATA))));
  Bytes buffer(3);
  EXPECT_EQ(qx::receive_block(buffer.data(), 3), 3u);
  EXPECT_EQ(buffer, DATA);
  EXPECT_EQ(sleep_lengths(), (std::vector<std::int32_t>{9, 2})) << "the pause, then the acknowledgement's turnaround";
  // From the timeout to the next attempt the PC's clock stays high.
  const std::uint64_t pause_start = clock.sleeps[0].at;
  // Edges are in time order, so the last one at or before the pause gives the level; -1 remains if
  // there was none, which fails the check below.
  int level_at_pause = -1;
  for (const auto& edge : peer.pc_edges) {
    if (edge.at <= pause_start) {
      level_at_pause = edge.clock;
    } else {
      // A delay of nine ticks may last only eight full periods, because it can begin in the middle
      // of a tick.
      EXPECT_GE(edge.at, pause_start + 8 * FakeClock::STEPS_PER_TICK) << "an edge during the pause";
    }
  }
  EXPECT_EQ(level_at_pause, 1);
}

// The sender is left inside its frame: the line stays quiet, the clock
// high, until the sender's own edge timeout has given that frame up.
TEST_F(ExchangeTest, ABlockTooLongFailsAtTheFirstOccurrenceOnceItsSenderGaveItUp) {
  peer.play(then(sender_of_frame(frame_of({1, 2, 3, 4})), sender_of_frame(frame_of({1, 2, 3}))));
  Bytes buffer(3);
  const int outcome = qx::set_fail_point([&] { qx::receive_block(buffer.data(), 3); });
  EXPECT_EQ(outcome, qx::OUTCOME_COMMS);
  EXPECT_EQ(receive_attempts(), 1u) << "no retry";
  ASSERT_EQ(clock.sleeps.size(), 1u);
  EXPECT_GT(clock.sleeps[0].ticks, static_cast<std::int32_t>(qx::EDGE_TIMEOUT_TICKS) + 1)
      << "at least the sender's edge timeout, however the tick periods fall";
  EXPECT_EQ(peer.pc_edges.back().clock, 1);
  EXPECT_LE(peer.pc_edges.back().at, clock.sleeps[0].at) << "an edge during the wait";
}

TEST_F(ExchangeTest, EscWaitingBeforeTheBlockEndsQuietlyAndDropsTheKeysBehindIt) {
  // The literal is split because a and b are hex digits and would otherwise be read as part of the
  // escape \x1b.
  dos::ScriptedKeyboard keys_typed(
      "\x1b"
      "ab");
  dos::set_keyboard(&keys_typed);
  Bytes buffer(3);
  EXPECT_EQ(qx::set_fail_point([&] { qx::receive_block(buffer.data(), 3); }), qx::OUTCOME_QUIET);
  EXPECT_TRUE(qx::user_aborted);
  EXPECT_TRUE(peer.pc_edges.empty()) << "no attempt was made";
  EXPECT_FALSE(keys_typed.key_waiting());
}

// One key is read before each attempt. The x is used up by the first, which times out, and the Esc
// is found before the second.
TEST_F(ExchangeTest, AnotherKeyIsLostAndTheEscBehindItFoundAtTheNextAttempt) {
  dos::ScriptedKeyboard keys_typed("x\x1b");
  dos::set_keyboard(&keys_typed);
  Bytes buffer(3);
  EXPECT_EQ(qx::set_fail_point([&] { qx::receive_block(buffer.data(), 3); }), qx::OUTCOME_QUIET);
  EXPECT_TRUE(qx::user_aborted);
  ASSERT_FALSE(peer.pc_edges.empty());
  EXPECT_EQ(peer.pc_edges.size(), 2u) << "one attempt against the silent peer: its first edge and the end step";
}

TEST_F(ExchangeTest, AnExtendedKeyIsNeverTakenForEsc) {
  // The explicit length keeps the leading zero byte, which would otherwise end the string at once.
  // Zero followed by 0x1B is an extended key whose second byte merely equals the Esc code.
  dos::ScriptedKeyboard keys_typed(std::string_view("\0\x1b", 2));
  dos::set_keyboard(&keys_typed);
  peer.play(sender_of_frame(frame_of(DATA)));
  Bytes buffer(3);
  EXPECT_EQ(qx::set_fail_point([&] { qx::receive_block(buffer.data(), 3); }), 0);
  EXPECT_FALSE(qx::user_aborted);
  EXPECT_FALSE(keys_typed.key_waiting()) << "the pair was read as one key";
}

// A key that arrives while a block is on the way: Esc is looked for only
// between attempts, so the block passes and the next exchange ends.
class KeyDuringBlock : public dos::Keyboard {
 public:
  explicit KeyDuringBlock(const test_support::ScriptedPeer& peer) : peer_(peer) {}
  dos::Key read_key() override {
    taken_ = true;
    return {dos::KEY_ESC, false};
  }
  // Four bytes sent are the sync reply, two length bytes and the first data byte, so the key
  // appears in mid-block. Once read it does not come back.
  bool key_waiting() override { return !taken_ && peer_.bytes_sent >= 4; }
  void read_line(char* buffer, int) override { buffer[0] = '\0'; }

 private:
  const test_support::ScriptedPeer& peer_;
  bool taken_ = false;
};

TEST_F(ExchangeTest, EscDuringABlockTakesEffectAtTheNextExchange) {
  KeyDuringBlock keys_typed(peer);
  dos::set_keyboard(&keys_typed);
  peer.play(sender_of_frame(frame_of(DATA)));
  Bytes buffer(3);
  // Set between the two calls, it shows that the escape came from the second and not from the
  // first.
  bool first_passed = false;
  const int outcome = qx::set_fail_point([&] {
    qx::receive_block(buffer.data(), 3);
    first_passed = true;
    qx::receive_block(buffer.data(), 3);
  });
  EXPECT_TRUE(first_passed);
  EXPECT_EQ(buffer, DATA);
  EXPECT_EQ(outcome, qx::OUTCOME_QUIET);
  EXPECT_EQ(receive_attempts(), 1u) << "the second exchange made no attempt";
}

// The connection limit against peers that answer every edge, in either
// direction: it bounds the exchange as a whole, the limit plus its bytes at
// the slowest working pace.
class ConnectionLimitTest : public ExchangeTest, public ::testing::WithParamInterface<qx::Direction> {
 protected:
  void TearDown() override {
    qx::set_connection_limit(qx::NO_CONNECTION_LIMIT);
    ExchangeTest::TearDown();
  }

  // The time the frame of a block with data_length bytes needs at the
  // slowest pace of a working handheld, in tick periods.
  static double slowest_pace_periods(std::size_t data_length) {
    return static_cast<double>(data_length + 6) * dos::TICKS_PER_SECOND / qx::SLOWEST_BYTES_PER_SECOND;
  }

  // The peer's part in a block of length bytes going the test's way.
  static PeerScript peer_of(std::size_t length) {
    return GetParam() == qx::Direction::send ? receiver_of_block(length, 0x00)
                                             : sender_of_frame(frame_of(Bytes(length, 0x42)));
  }

  // The block sent or received against the script; its outcome (0: passed).
  int exchange(const PeerScript& script, std::size_t length) {
    peer.play(script);
    Bytes buffer(length, 0x42);
    return qx::set_fail_point([&] {
      if (GetParam() == qx::Direction::send) {
        qx::send_block(buffer.data(), length);
      } else {
        EXPECT_EQ(qx::receive_block(buffer.data(), length), length);
      }
    });
  }
};

INSTANTIATE_TEST_SUITE_P(BothWays, ConnectionLimitTest, ::testing::Values(qx::Direction::send, qx::Direction::fetch),
                         [](const auto& each) { return each.param == qx::Direction::send ? "send" : "receive"; });

// Each edge comes 7.5 ticks late, inside the edge timeout of 8 to 9 tick
// periods: the peer never times out, and a byte takes a minute.
constexpr std::uint64_t JUST_INSIDE_THE_EDGE_TIMEOUT = 7 * FakeClock::STEPS_PER_TICK + FakeClock::STEPS_PER_TICK / 2;

TEST_P(ConnectionLimitTest, APeerAnsweringEachEdgeJustInTimeEndsAsACommunicationsErrorWithinTheBound) {
  constexpr std::uint32_t LIMIT = 37;  // two seconds
  qx::set_connection_limit(LIMIT);
  const std::uint64_t start = clock.now();
  EXPECT_EQ(exchange(slowed(peer_of(DATA.size()), JUST_INSIDE_THE_EDGE_TIMEOUT), DATA.size()), qx::OUTCOME_COMMS);
  EXPECT_TRUE(qx::connection_limit_passed());
  EXPECT_GE(clock.periods_since(start), LIMIT - 1);
  // At most the pause that lets the peer give up a block cut off comes after.
  EXPECT_LE(clock.periods_since(start), LIMIT + slowest_pace_periods(DATA.size()) + qx::BACKOFF_TICKS + 1);
  EXPECT_EQ(peer.pc_lines(), 0x02) << "the PC's clock high, its data low";
}

// About 2 kB a second: every thousandth byte's edges a tick late. The block
// takes far longer than the limit alone, and passes.
TEST_P(ConnectionLimitTest, APeerAtAWorkingPaceMovesABlockThatOutlastsTheLimitAlone) {
  constexpr std::uint32_t LIMIT = 18;
  constexpr std::size_t LENGTH = qx::BLOCK_LIMIT_MAX;
  qx::set_connection_limit(LIMIT);
  const std::uint64_t start = clock.now();
  EXPECT_EQ(exchange(slowed(peer_of(LENGTH), FakeClock::STEPS_PER_TICK, 1000), LENGTH), 0);
  EXPECT_TRUE(peer.script_done());
  EXPECT_GT(clock.periods_since(start), 10 * LIMIT);
}

TEST_P(ConnectionLimitTest, WithoutALimitThePeerAnsweringEachEdgeJustInTimeIsWaitedFor) {
  const std::uint64_t start = clock.now();
  EXPECT_EQ(exchange(slowed(peer_of(DATA.size()), JUST_INSIDE_THE_EDGE_TIMEOUT), DATA.size()), 0);
  EXPECT_TRUE(peer.script_done());
  EXPECT_GT(clock.periods_since(start), 9 * 8 * 7) << "nine bytes of eight slow edges";
}

// A code of 0 is turned into OUTCOME_DONE, because 0 from set_fail_point already means that the
// operation returned normally.
TEST(FailureEscapeTest, ResumesTheEntryWithTheOutcomeAndAbandonsEverythingBetween) {
  struct Row {
    int code;
    int resumed_with;
  };
  for (const Row row :
       {Row{0, qx::OUTCOME_DONE}, Row{qx::OUTCOME_DONE, qx::OUTCOME_DONE}, Row{qx::OUTCOME_QUIET, qx::OUTCOME_QUIET},
        Row{qx::OUTCOME_COMMS, qx::OUTCOME_COMMS}, Row{qx::OUTCOME_DISK_FULL, qx::OUTCOME_DISK_FULL}}) {
    // Both levels above fail would set this if control came back to them.
    bool continued = false;
    const auto inner = [&] { qx::fail(row.code); };
    const auto middle = [&] {
      inner();
      continued = true;
    };
    EXPECT_EQ(qx::set_fail_point([&] {
                middle();
                continued = true;
              }),
              row.resumed_with)
        << "fail(" << row.code << ")";
    EXPECT_FALSE(continued);
  }
}

TEST(FailureEscapeTest, AnOperationThatReturnsGivesZeroAndThePointCanBeArmedAgain) {
  EXPECT_EQ(qx::set_fail_point([] {}), 0);
  EXPECT_EQ(qx::set_fail_point([] { qx::fail(qx::OUTCOME_BAD_NAME); }), qx::OUTCOME_BAD_NAME);
  EXPECT_EQ(qx::set_fail_point([] { qx::fail(qx::OUTCOME_NO_OPEN); }), qx::OUTCOME_NO_OPEN);
}

// A handler for std::exception between fail and the fail point must not see the escape, or cleanup
// code there could swallow it and carry on.
TEST(FailureEscapeTest, OrdinaryErrorHandlersDoNotCatchTheEscape) {
  const int outcome = qx::set_fail_point([] {
    try {
      qx::fail(qx::OUTCOME_COMMS);
    } catch (const std::exception&) {
      ADD_FAILURE() << "the escape was caught on its way";
    }
  });
  EXPECT_EQ(outcome, qx::OUTCOME_COMMS);
}

TEST(BlockLimitTest, OnlyEverGoesDown) {
  qx::start_command();
  struct Step {
    std::uint16_t offered;
    std::uint16_t after;
  };
  for (const Step step :
       {Step{32768, 28672}, Step{4096, 4096}, Step{8192, 4096}, Step{0xFFFF, 4096}, Step{4095, 4095}}) {
    qx::clamp_block_limit(step.offered);
    EXPECT_EQ(qx::block_limit, step.after) << "after " << step.offered;
  }
  qx::start_command();
}

class ConnectionTest : public ExchangeTest {
 protected:
  void SetUp() override {
    ExchangeTest::SetUp();
    dos::console_capture(&output);
  }
  void TearDown() override {
    dos::console_capture(nullptr);
    qx::transfer_handle = dos::NO_FILE_HANDLE;
    ExchangeTest::TearDown();
  }
  std::string output;
};

// The waiting message belongs to the operation's report, not to the link.
TEST_F(ConnectionTest, OpenSetsTheIdleLinesAndWritesNothing) {
  qx::transfer_handle = 5;
  qx::put_lines(1, 0);
  qx::connection_open();
  EXPECT_EQ(qx::transfer_handle, dos::NO_FILE_HANDLE);
  EXPECT_EQ(peer.pc_lines(), 0x02);
  EXPECT_EQ(output, "");
}

TEST_F(ConnectionTest, CloseClosesTheFileLeftOpen) {
  const test_support::ScratchDir folder;
  int handle = dos::NO_FILE_HANDLE;
  ASSERT_EQ(dos::create_file(test_support::dos_path_of(folder / "LEFT.DAT"), handle), 0);
  qx::transfer_handle = handle;
  qx::put_lines(1, 0);
  qx::connection_close();
  EXPECT_EQ(qx::transfer_handle, dos::NO_FILE_HANDLE);
  char byte = 0;
  EXPECT_LT(dos::read_file(handle, &byte, 1), 0) << "the handle is closed";
  EXPECT_EQ(peer.pc_lines(), 0x02);
  EXPECT_EQ(output, "");
}

TEST_F(ConnectionTest, CloseWithNoFileOpenClosesNothing) {
  int spare[2];
  ASSERT_EQ(pipe(spare), 0);
  qx::transfer_handle = dos::NO_FILE_HANDLE;
  qx::connection_close();
  EXPECT_EQ(write(spare[1], "x", 1), 1) << "no handle was closed by mistake";
  close(spare[0]);
  close(spare[1]);
}

}  // namespace
