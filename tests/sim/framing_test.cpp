// The handheld's side of the frame against a scripted PC: the bytes on the
// wire, the waits, the results of every way a block can fail, the faults.
#include <gtest/gtest.h>

#include <cstdint>
#include <ostream>
#include <sstream>
#include <string>
#include <vector>

#include "sim/exchange.h"
#include "sim/failure.h"
#include "sim/faults.h"
#include "sim/framing.h"
#include "sim/line.h"
#include "tests/sim/scripted_pc.h"

namespace {

using Bytes = std::vector<std::uint8_t>;
using simtest::ScriptedPc;

// The code under test wired to a ScriptedPc, which serves as both the wire and the clock of the
// line. The order of the members matters, as they are built in the order declared: faults takes
// fault_log, line takes pc, and framer takes line and faults, so each must come after what it
// refers to.
struct Handheld {
  explicit Handheld(std::uint32_t turnaround = sim::TURNAROUND_TICKS)
      : faults(fault_log), line(pc, pc, turnaround), framer(line, faults) {}

  // The block number matters only to faults set for a certain block; the other tests leave it at
  // 1.
  int send(const Bytes& data, std::uint64_t block = 1) {
    return framer.send_block(block, data.data(), data.size());
  }
  // The buffer is refilled with 0xEE each time, so bytes of an earlier block cannot pass for newly
  // received ones.
  int receive(std::size_t capacity, std::uint64_t block = 1) {
    buffer.assign(capacity, 0xEE);
    return framer.receive_block(block, buffer.data(), capacity, length);
  }
  // Only the first length bytes, the count the framer gave back at the last receive; what lies
  // behind them is not part of the block.
  Bytes data() const { return Bytes(buffer.begin(), buffer.begin() + static_cast<long>(length)); }

  // Holds deliberate sleeps only: ScriptedPc notes a wait in sleep_until but not in idle, so the
  // time spent until an edge times out does not appear here.
  std::vector<std::uint32_t> wait_ticks() const {
    std::vector<std::uint32_t> ticks;
    for (const auto& wait : pc.waits()) ticks.push_back(wait.ticks);
    return ticks;
  }

  ScriptedPc pc;
  std::ostringstream fault_log;
  sim::FaultPlan faults;
  sim::HandheldLine line;
  sim::Framer framer;
  Bytes buffer;
  std::size_t length = 0;
};

// A text that does not parse is reported as a test failure, yet a setting is still returned and
// the test runs on, so this is for valid texts only.
sim::FaultSetting fault(const char* text) {
  sim::FaultSetting fault_setting;
  EXPECT_NO_THROW(sim::parse_fault(text, fault_setting)) << text;
  return fault_setting;
}

// The checksum brings the length bytes, the data and itself to zero modulo 256: 3 + 0 + 1 + 2 + 3
// = 9, and 256 - 9 = 0xF7. The receiver sends that same byte back as its acknowledgement.
TEST(HandheldFrame, ReceivesABlockAndAcknowledgesItsChecksum) {
  Handheld handheld;
  handheld.pc.receive(1);
  handheld.pc.send({0xA5, 0x03, 0x00, 0x01, 0x02, 0x03, 0xF7});
  handheld.pc.receive(1);
  ASSERT_EQ(handheld.receive(3), sim::BLOCK_OK);
  EXPECT_EQ(handheld.data(), (Bytes{1, 2, 3}));
  EXPECT_EQ(handheld.pc.received(), (Bytes{0x5A, 0xF7}));
  // 0x5A's bits on Select at its eight edges, then the turnaround before
  // the acknowledgement (the byte before it was received).
  const std::vector<int> levels(handheld.pc.data_at_edges().begin(),
                                handheld.pc.data_at_edges().begin() + 8);
  // The highest bit goes first, one bit for each clock edge: 0x5A is 01011010 in binary.
  EXPECT_EQ(levels, (std::vector<int>{0, 1, 0, 1, 1, 0, 1, 0}));
  EXPECT_EQ(handheld.wait_ticks(), (std::vector<std::uint32_t>{2}));
}

TEST(HandheldFrame, SendsABlockAfterThePcsSyncAndTakesAnyAcknowledgement) {
  Handheld handheld;
  handheld.pc.send({0x5A});
  // Seven bytes: the sync, the length in two bytes with the low one first, three of data and the
  // checksum.
  handheld.pc.receive(7);
  handheld.pc.send({0x00});  // not the checksum: still an acknowledgement
  ASSERT_EQ(handheld.send({1, 2, 3}), sim::BLOCK_OK);
  EXPECT_EQ(handheld.pc.received(), (Bytes{0xA5, 0x03, 0x00, 0x01, 0x02, 0x03, 0xF7}));
  EXPECT_EQ(handheld.wait_ticks(), (std::vector<std::uint32_t>{2}));  // before 0xA5
  EXPECT_EQ(handheld.pc.steps_left(), 0u);
}

TEST(HandheldFrame, TakesABlockAsLongAsTheCapacityAndRefusesOneByteMore) {
  // Two data bytes with a matching checksum: 0x02 + 0x00 + 0x10 + 0x20 = 0x32, and 0x100 - 0x32 =
  // 0xCE. The refusal further down can therefore come only from the capacity.
  const Bytes block = {0xA5, 0x02, 0x00, 0x10, 0x20, 0xCE};
  {
    Handheld handheld;
    handheld.pc.receive(1);
    handheld.pc.send(block);
    handheld.pc.receive(1);
    EXPECT_EQ(handheld.receive(2), sim::BLOCK_OK);
    EXPECT_EQ(handheld.data(), (Bytes{0x10, 0x20}));
  }
  Handheld handheld;
  handheld.pc.receive(1);
  handheld.pc.send(block);
  EXPECT_EQ(handheld.receive(1), sim::BLOCK_TOO_LONG);
  // Right after the length: the data bytes and the checksum never began.
  EXPECT_EQ(handheld.pc.steps_left(), 3u);
  // No back-off either: a block too long is given up at once, unlike one with a bad checksum or a
  // wrong sync byte.
  EXPECT_TRUE(handheld.wait_ticks().empty());
}

TEST(HandheldFrame, BadChecksumBacksOffWithoutAcknowledgement) {
  Handheld handheld;
  handheld.pc.receive(1);
  // The matching checksum would be 0xF8, as 1 + 0 + 7 = 8.
  handheld.pc.send({0xA5, 0x01, 0x00, 0x07, 0x00});
  // The PC stands ready to take an acknowledgement, so if none arrives it is because the handheld
  // did not send one.
  handheld.pc.receive(1);
  EXPECT_EQ(handheld.receive(8), sim::BLOCK_BAD);
  EXPECT_EQ(handheld.pc.received(), (Bytes{0x5A}));
  EXPECT_EQ(handheld.wait_ticks(), (std::vector<std::uint32_t>{sim::BACKOFF_TICKS}));
}

// Each side checks the sync byte of the other: the sender needs 0x5A before it starts, the
// receiver needs 0xA5 after its own 0x5A.
TEST(HandheldFrame, WrongSyncBytesBackOffAndSendNothingMore) {
  Handheld sender;
  sender.pc.send({0x00});
  sender.pc.receive(1);
  EXPECT_EQ(sender.send({1}), sim::BLOCK_NO_SYNC);
  EXPECT_TRUE(sender.pc.received().empty());  // no 0xA5
  EXPECT_EQ(sender.wait_ticks(), (std::vector<std::uint32_t>{sim::BACKOFF_TICKS}));

  Handheld receiver;
  receiver.pc.receive(1);
  receiver.pc.send({0x5A, 0x01});
  EXPECT_EQ(receiver.receive(8), sim::BLOCK_NO_SYNC);
  // The 0x01 is still in the script, so the receiver stopped reading at the first wrong byte.
  EXPECT_EQ(receiver.pc.steps_left(), 1u);
  EXPECT_EQ(receiver.wait_ticks(), (std::vector<std::uint32_t>{sim::BACKOFF_TICKS}));
}

// The PC stops after a given number of its script's bytes; the phase cut
// off gives the result.
struct TimeoutCase {
  const char* what;
  bool handheld_sends;
  unsigned pc_bytes;  // how much of the full exchange the PC takes part in
  int result;
};

// The case's name in the test's name.
void PrintTo(const TimeoutCase& c, std::ostream* os) { *os << c.what; }

class HandheldTimeout : public testing::TestWithParam<TimeoutCase> {};

// Only the first pc_bytes steps of the exchange are scripted; after them the PC stays still and
// the handheld runs into its edge timeout. With pc_bytes at 4 and the handheld sending, the PC
// gives 0x5A and takes 0xA5, 0x01 and 0x00, so the data byte is the one nobody follows.
TEST_P(HandheldTimeout, IsClassifiedByThePhaseCutOff) {
  const TimeoutCase& c = GetParam();
  Handheld handheld;
  // The full exchange of the block 0x01 from the PC's side, one step per byte.
  struct PcByte {
    bool sends;
    // Used only for the bytes the PC sends; those it takes are not compared here.
    std::uint8_t value;
  };
  const std::vector<PcByte> full =
      c.handheld_sends
          ? std::vector<PcByte>{{true, 0x5A}, {false, 0}, {false, 0}, {false, 0}, {false, 0},
                                {false, 0}, {true, 0xFE}}
          : std::vector<PcByte>{{false, 0}, {true, 0xA5}, {true, 0x01}, {true, 0x00},
                                {true, 0x01}, {true, 0xFE}, {false, 0}};
  for (unsigned i = 0; i < c.pc_bytes; ++i) {
    if (full[i].sends) handheld.pc.send({full[i].value});
    else handheld.pc.receive(1);
  }
  const int result = c.handheld_sends ? handheld.send({0x01}) : handheld.receive(4);
  EXPECT_EQ(result, c.result) << c.what;
}

// Silence up to and including 0xA5 gives BLOCK_NO_SYNC, and later silence BLOCK_TIMEOUT. The
// exception is a sender left without its acknowledgement: the whole block went out, but nothing
// shows that it arrived, so the result is BLOCK_BAD. A receiver whose acknowledgement is not
// followed reports BLOCK_TIMEOUT although it already has the data.
INSTANTIATE_TEST_SUITE_P(
    EveryPhase, HandheldTimeout,
    testing::Values(TimeoutCase{"send: no 0x5A", true, 0, sim::BLOCK_NO_SYNC},
                    TimeoutCase{"send: 0xA5 not followed", true, 1, sim::BLOCK_NO_SYNC},
                    TimeoutCase{"send: length not followed", true, 2, sim::BLOCK_TIMEOUT},
                    TimeoutCase{"send: data not followed", true, 4, sim::BLOCK_TIMEOUT},
                    TimeoutCase{"send: checksum not followed", true, 5, sim::BLOCK_TIMEOUT},
                    TimeoutCase{"send: no acknowledgement", true, 6, sim::BLOCK_BAD},
                    TimeoutCase{"receive: 0x5A not followed", false, 0, sim::BLOCK_NO_SYNC},
                    TimeoutCase{"receive: no 0xA5", false, 1, sim::BLOCK_NO_SYNC},
                    TimeoutCase{"receive: no length", false, 2, sim::BLOCK_TIMEOUT},
                    TimeoutCase{"receive: no data", false, 4, sim::BLOCK_TIMEOUT},
                    TimeoutCase{"receive: no checksum", false, 5, sim::BLOCK_TIMEOUT},
                    TimeoutCase{"receive: acknowledgement not followed", false, 6,
                                sim::BLOCK_TIMEOUT}));

// The script for the second attempt is added only after the first has failed on the same line. A
// clock left low would look to the PC like the first edge of the next byte.
TEST(HandheldFrame, TimeoutLeavesTheClockHighAndTheNextEdgeWaitsATurnaround) {
  Handheld handheld;
  EXPECT_EQ(handheld.receive(4), sim::BLOCK_NO_SYNC);  // nobody follows the 0x5A
  handheld.pc.receive(1);
  handheld.pc.send({0xA5, 0x01, 0x00, 0x01, 0xFE});
  handheld.pc.receive(1);
  EXPECT_EQ(handheld.receive(4), sim::BLOCK_OK);
  // The second 0x5A and the acknowledgement each came after a turnaround.
  EXPECT_EQ(handheld.wait_ticks(), (std::vector<std::uint32_t>{2, 2}));
}

TEST(HandheldFrame, TurnaroundOnlyAfterAByteReceivedAndOnlyWhenAskedFor) {
  {
    // Received, then receiving again: the handheld's own acknowledgement
    // was the last byte, so its next 0x5A needs no wait.
    Handheld handheld;
    for (int block = 0; block < 2; ++block) {
      handheld.pc.receive(1);
      handheld.pc.send({0xA5, 0x01, 0x00, 0x01, 0xFE});
      handheld.pc.receive(1);
      ASSERT_EQ(handheld.receive(4), sim::BLOCK_OK);
    }
    // One wait for each block, before its acknowledgement. A wait before the second 0x5A would
    // make three.
    EXPECT_EQ(handheld.wait_ticks(), (std::vector<std::uint32_t>{2, 2}));
  }
  {
    // Sent, then receiving: the PC's acknowledgement was the last byte.
    Handheld handheld;
    handheld.pc.send({0x5A});
    handheld.pc.receive(5);
    handheld.pc.send({0xFE});
    ASSERT_EQ(handheld.send({0x01}), sim::BLOCK_OK);
    handheld.pc.receive(1);
    handheld.pc.send({0xA5, 0x01, 0x00, 0x01, 0xFE});
    handheld.pc.receive(1);
    ASSERT_EQ(handheld.receive(4), sim::BLOCK_OK);
    // Before 0xA5, before the next 0x5A and before the last acknowledgement: each of them follows
    // a byte from the PC.
    EXPECT_EQ(handheld.wait_ticks(), (std::vector<std::uint32_t>{2, 2, 2}));
  }
  Handheld without(0);
  without.pc.receive(1);
  without.pc.send({0xA5, 0x01, 0x00, 0x01, 0xFE});
  without.pc.receive(1);
  ASSERT_EQ(without.receive(4), sim::BLOCK_OK);
  // A wait of no length may still be recorded, so the ticks are checked and not the number of
  // waits.
  for (std::uint32_t ticks : without.wait_ticks()) EXPECT_EQ(ticks, 0u);
}

TEST(HandheldFaults, AlterTheBytesOnTheLineOnce) {
  struct Case {
    const char* fault_setting;
    Bytes sent;  // what the PC receives from the handheld sending 01 02 03
  };
  // Bytes count from zero within their phase, so byte=1 of the length is its high byte. wrong-byte
  // inverts (0x00 to 0xFF), corrupt-byte flips one bit (0x03 to 0x13), and the checksum sent after
  // them is still that of the true bytes. too-long changes the length before the checksum is
  // taken: 0xFF + 0xFF + 6 = 0x204, whose low byte 0x04 gives 0xFC.
  const Case cases[] = {
      {"bad-sync", {0x5A, 0x03, 0x00, 0x01, 0x02, 0x03, 0xF7}},
      {"wrong-byte,phase=length,byte=1", {0xA5, 0x03, 0xFF, 0x01, 0x02, 0x03, 0xF7}},
      {"corrupt-byte,phase=data,byte=2", {0xA5, 0x03, 0x00, 0x01, 0x02, 0x13, 0xF7}},
      {"bad-checksum", {0xA5, 0x03, 0x00, 0x01, 0x02, 0x03, 0x08}},
      {"too-long", {0xA5, 0xFF, 0xFF, 0x01, 0x02, 0x03, 0xFC}},
  };
  for (const Case& c : cases) {
    Handheld handheld;
    handheld.faults.add(fault(c.fault_setting));
    for (int attempt = 0; attempt < 2; ++attempt) {
      // The scripted PC takes seven bytes whatever they hold and then answers, so even the spoiled
      // attempt ends in BLOCK_OK and the bytes on the wire are what tells.
      handheld.pc.send({0x5A});
      handheld.pc.receive(7);
      handheld.pc.send({0x00});
      EXPECT_EQ(handheld.send({1, 2, 3}), sim::BLOCK_OK) << c.fault_setting;
    }
    const Bytes& wire = handheld.pc.received();
    // Two attempts of seven bytes. The check must stop the test, since the ranges below reach up
    // to the seventh byte and beyond.
    ASSERT_EQ(wire.size(), 14u) << c.fault_setting;
    EXPECT_EQ(Bytes(wire.begin(), wire.begin() + 7), c.sent) << c.fault_setting;
    // Fired once: the second attempt is clean.
    EXPECT_EQ(Bytes(wire.begin() + 7, wire.end()),
              (Bytes{0xA5, 0x03, 0x00, 0x01, 0x02, 0x03, 0xF7}))
        << c.fault_setting;
  }
}

// The PC sends a block that is correct; the data byte is changed on the handheld's side, so it no
// longer fits the checksum 0xFE.
TEST(HandheldFaults, CorruptAByteReceivedSoTheChecksumFails) {
  Handheld handheld;
  handheld.faults.add(fault("corrupt-byte,phase=data,dir=receive"));
  handheld.pc.receive(1);
  handheld.pc.send({0xA5, 0x01, 0x00, 0x01, 0xFE});
  EXPECT_EQ(handheld.receive(4), sim::BLOCK_BAD);
}

TEST(HandheldFaults, StallInTheMiddleOfAByteWithTheClockLow) {
  {
    // Shorter than the edge timeout: the byte goes on and the block passes.
    Handheld handheld;
    // The second data byte, as byte counts from zero.
    handheld.faults.add(fault("stall,phase=data,byte=1,ticks=4"));
    handheld.pc.send({0x5A});
    handheld.pc.receive(6);
    handheld.pc.send({0xFC});
    ASSERT_EQ(handheld.send({1, 2}), sim::BLOCK_OK);
    const auto& waits = handheld.pc.waits();
    ASSERT_EQ(waits.size(), 2u);  // the turnaround, then the stall
    EXPECT_EQ(waits[1].ticks, 4u);
    EXPECT_TRUE(waits[1].clock_low);
  }
  // As long as the edge timeout: the byte is cut off as by a timeout.
  Handheld handheld;
  // dir names the direction of the block and not of the byte: the handheld sends the
  // acknowledgement itself, but as part of a block it receives.
  handheld.faults.add(fault("stall,phase=ack,dir=receive,ticks=30"));
  handheld.pc.receive(1);
  handheld.pc.send({0xA5, 0x01, 0x00, 0x01, 0xFE});
  handheld.pc.receive(1);
  EXPECT_EQ(handheld.receive(4), sim::BLOCK_TIMEOUT);
  // The turnaround before the acknowledgement, then the stall within it.
  ASSERT_EQ(handheld.pc.waits().size(), 2u);
  EXPECT_EQ(handheld.pc.waits()[1].ticks, 30u);
  EXPECT_TRUE(handheld.pc.waits()[1].clock_low);
}

TEST(HandheldFaults, FireOnlyFromTheirBlockAndInTheirDirection) {
  Handheld handheld;
  handheld.faults.add(fault("wrong-byte,block=2,dir=send,phase=data"));
  // The PC's part has to be scripted before the handheld's call, because the PC moves only when
  // the handheld reads or writes the lines.
  auto exchange_one = [&](std::uint64_t block, bool handheld_sends) {
    if (handheld_sends) {
      handheld.pc.send({0x5A});
      handheld.pc.receive(5);
      handheld.pc.send({0xFE});
      return handheld.send({0x01}, block);
    }
    handheld.pc.receive(1);
    handheld.pc.send({0xA5, 0x01, 0x00, 0x01, 0xFE});
    handheld.pc.receive(1);
    return handheld.receive(4, block);
  };
  EXPECT_EQ(exchange_one(1, true), sim::BLOCK_OK);    // before block 2
  EXPECT_EQ(exchange_one(2, false), sim::BLOCK_OK);   // block 2, but received
  // This is 7: five bytes from block 1, then the 0x5A and the acknowledgement of block 2. Three
  // places further on, past 0xA5 and the two length bytes, lies the data byte of block 3, where
  // 0x01 inverted is 0xFE.
  const std::size_t before = handheld.pc.received().size();
  EXPECT_EQ(exchange_one(3, true), sim::BLOCK_OK);    // the first sent from block 2 on
  EXPECT_EQ(handheld.pc.received()[before + 3], 0xFE);
}

TEST(HandheldFaults, ParseAndRefuseFaultSettings) {
  sim::FaultSetting fault_setting;
  EXPECT_NO_THROW(sim::parse_fault("stall,block=4,dir=receive,phase=ack,ticks=40", fault_setting));
  EXPECT_EQ(fault_setting.kind, sim::FaultKind::stall);
  EXPECT_EQ(fault_setting.block, 4u);
  EXPECT_EQ(fault_setting.direction, sim::Direction::receive);
  EXPECT_EQ(fault_setting.phase, sim::Phase::ack);
  EXPECT_EQ(fault_setting.stall_ticks, 40u);
  // One text for each reason to refuse: an unknown fault, a block number below 1, an unknown
  // phase, an unknown direction, a key without a value, a fault that makes sense only for blocks
  // sent, and an unknown key.
  for (const char* bad : {"melt", "stall,block=0", "stall,phase=middle", "stall,dir=up",
                          "stall,block", "too-long,dir=receive", "stall,colour=red"}) {
    EXPECT_THROW(sim::parse_fault(bad, fault_setting), sim::Failure) << bad;
  }
}

TEST(HandheldExchange, RetriesUntilTheBlockPassesAndGivesUpOnTooLong) {
  Handheld handheld;
  // The scripted PC is passed as the clock as well, so the limit of 1000 ticks passes on the fake
  // clock.
  sim::Exchanger exchanger(handheld.framer, handheld.line, handheld.pc, 1000, nullptr);
  // First attempt: a bad checksum; second: the block.
  handheld.pc.receive(1);
  // The checksum should be 0xFE. A bad block gets no acknowledgement, so the script goes straight
  // on to the next 0x5A.
  handheld.pc.send({0xA5, 0x01, 0x00, 0x01, 0x00});
  handheld.pc.receive(1);
  handheld.pc.send({0xA5, 0x01, 0x00, 0x01, 0xFE});
  handheld.pc.receive(1);
  std::uint8_t buffer[4];
  EXPECT_EQ(exchanger.receive(buffer, sizeof buffer), 1u);
  EXPECT_EQ(buffer[0], 0x01);
  // Blocks are counted, not attempts: the failed first try adds nothing.
  EXPECT_EQ(exchanger.blocks_passed(), 1u);

  handheld.pc.receive(1);
  // Nine bytes announced for a buffer of four; the script needs no data after the length.
  handheld.pc.send({0xA5, 0x09, 0x00});
  EXPECT_THROW(exchanger.receive(buffer, sizeof buffer), sim::ExchangeFailed);
}

TEST(HandheldExchange, GivesUpOnASilentPcAfterItsTime) {
  Handheld handheld;
  sim::Exchanger exchanger(handheld.framer, handheld.line, handheld.pc, 100, nullptr);
  const std::uint8_t data[1] = {1};
  const std::uint32_t start = handheld.pc.ticks();
  EXPECT_THROW(exchanger.send(data, 1), sim::ExchangeFailed);
  EXPECT_GE(handheld.pc.ticks() - start, 100u);
  // An attempt under way when the 100 ticks run out may still wait for its edge, so the bound
  // leaves room for two edge timeouts and a few ticks.
  EXPECT_LT(handheld.pc.ticks() - start, 100u + 2 * (sim::EDGE_TIMEOUT_TICKS + 2));
}

}  // namespace
