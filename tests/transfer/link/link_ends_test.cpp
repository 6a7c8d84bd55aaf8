// QX's end of the link against a block-level handheld at the other end of
// the fake line, on the fake clock: blocks of every size both ways, and
// requests answered at once, with a handheld that has a core of its own and
// with one that shares QX's core and so sees the PC's lines only when QX
// gives the processor up.
#include <gtest/gtest.h>

#include <cstdint>
#include <optional>
#include <ostream>
#include <string>
#include <utility>
#include <vector>

#include "platform/port/port.h"
#include "tests/support/block_handheld.h"
#include "tests/support/test_keys.h"
#include "tests/support/fake_clock.h"
#include "tests/support/fake_line.h"
#include "tests/support/fakes_in_force.h"
#include "tests/support/lines_at_rest.h"
#include "tests/support/link_traffic.h"
#include "tests/support/shared_core_line.h"
#include "transfer/link/exchange.h"
#include "transfer/link/line.h"
#include "transfer/link/link_call.h"
#include "transfer/link/link_state.h"

namespace {

using test_support::BlockHandheld;
using test_support::Bytes;
using test_support::FakeClock;
using test_support::filler_block;
using test_support::reply_to;

enum class Core { OWN, SHARED };

const char* core_name(Core core) {
  return core == Core::OWN ? "handheld on its own core" : "handheld sharing one core";
}

// The link in force for one test: the fake clock, the handheld's end of the
// line, and Esc once the fake clock has passed a bound far beyond what the
// test needs, so that a link that keeps retrying ends by the failure escape.
class LinkEnds {
 public:
  static constexpr std::uint64_t GIVE_UP_TICKS = 20'000;

  LinkEnds(Core core, std::vector<Bytes> handheld_blocks) : handheld(std::move(handheld_blocks)) {
    if (core == Core::OWN) {
      own_core_.emplace(clock, handheld);
      fakes_.emplace(clock, *own_core_, bound_, nullptr);
    } else {
      shared_core_.emplace(clock, handheld);
      fakes_.emplace(*shared_core_, *shared_core_, bound_, nullptr);
    }
    test_support::lines_at_rest();
  }
  LinkEnds(const LinkEnds&) = delete;
  LinkEnds& operator=(const LinkEnds&) = delete;

  FakeClock clock;
  BlockHandheld handheld;

 private:
  std::optional<test_support::FakeLine> own_core_;
  std::optional<test_support::SharedCoreLine> shared_core_;
  const std::uint64_t give_up_at_ = clock.now() + GIVE_UP_TICKS * FakeClock::STEPS_PER_TICK;
  test_support::TestKeys bound_{"", [this] { return clock.now() >= give_up_at_; }};
  std::optional<test_support::FakesInForce> fakes_;  // last: in force once the rest exists, gone before it
};

struct BlockCase {
  std::size_t length;
  Core core;
};

// Cases are named by what they hold (ctest puts the name in place of the
// case's index).
void PrintTo(const BlockCase& row, std::ostream* out) {
  *out << row.length << (row.length == 1 ? " byte, " : " bytes, ") << core_name(row.core);
}

class BlocksBothWays : public ::testing::TestWithParam<BlockCase> {};

// A block each way, as long as its case says: the length bytes, the data and
// the checksum must arrive as they were sent, at both ends.
TEST_P(BlocksBothWays, ArriveIntact) {
  const std::size_t length = GetParam().length;
  const Bytes there = filler_block(length, 7);
  const Bytes back = filler_block(length, 101);
  LinkEnds ends(GetParam().core, {back});
  Bytes buffer(length + 1);
  std::size_t got = 0;
  EXPECT_EQ(qx::set_fail_point([&] {
              qx::send_block(there.data(), there.size());
              got = qx::receive_block(buffer.data(), buffer.size());
            }),
            0)
      << "the exchange gave up";
  EXPECT_EQ(got, length);
  buffer.resize(length);
  EXPECT_TRUE(buffer == back) << "the block of " << length << " bytes came back changed";
  const auto& passed = ends.handheld.passed();
  ASSERT_EQ(passed.size(), 2u) << "the handheld saw fewer blocks pass";
  EXPECT_TRUE(passed[0].from_pc);
  EXPECT_TRUE(passed[0].data == there) << "the block of " << length << " bytes arrived changed";
  EXPECT_FALSE(passed[1].from_pc);
}

INSTANTIATE_TEST_SUITE_P(
    Sizes, BlocksBothWays,
    ::testing::Values(BlockCase{1, Core::OWN}, BlockCase{700, Core::OWN}, BlockCase{qx::BLOCK_LIMIT_MAX, Core::OWN},
                      BlockCase{1, Core::SHARED}, BlockCase{700, Core::SHARED},
                      BlockCase{qx::BLOCK_LIMIT_MAX, Core::SHARED}));

void PrintTo(Core core, std::ostream* out) { *out << core_name(core); }

class RequestsAnsweredAtOnce : public ::testing::TestWithParam<Core> {};

// A request of the size of those of QX's protocol.
Bytes request_of(int round) { return filler_block(82, static_cast<unsigned>(round)); }

// A request and at once its reply, a hundred times, each by a single
// attempt. The PC turns from following the handheld's acknowledgement to
// leading the sync of the reply, and the handheld from following the PC's
// acknowledgement to leading the sync of the next request; an edge lost at
// a turn would cost a failed attempt.
TEST_P(RequestsAnsweredAtOnce, LoseNoEdge) {
  constexpr int ROUNDS = 100;
  std::vector<Bytes> replies;
  for (int round = 0; round < ROUNDS; ++round) replies.push_back(reply_to(request_of(round)));
  LinkEnds ends(GetParam(), replies);
  for (int round = 0; round < ROUNDS; ++round) {
    const Bytes request = request_of(round);
    ASSERT_EQ(qx::link_send(request.data(), request.size()), qx::LINK_OK) << "request " << round;
    Bytes reply(3);
    std::size_t got = 0;
    ASSERT_EQ(qx::link_receive(reply.data(), reply.size(), &got), qx::LINK_OK) << "reply " << round;
    ASSERT_EQ(got, 3u) << "reply " << round;
    ASSERT_EQ(reply, replies[static_cast<std::size_t>(round)]) << "reply " << round;
  }
  const auto& blocks = ends.handheld.passed();
  ASSERT_EQ(blocks.size(), 2u * ROUNDS);
  for (int round = 0; round < ROUNDS; ++round) {
    const auto& request = blocks[2 * static_cast<std::size_t>(round)];
    EXPECT_TRUE(request.from_pc && request.data == request_of(round)) << "request " << round << " arrived changed";
  }
}

INSTANTIATE_TEST_SUITE_P(Handhelds, RequestsAnsweredAtOnce, ::testing::Values(Core::OWN, Core::SHARED));

}  // namespace
