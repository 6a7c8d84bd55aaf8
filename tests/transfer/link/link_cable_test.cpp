// The link between two processes over a real cable file with the real
// clock: the test process is the PC end, a child at the handheld end runs
// the same link code. A few short runs only, to prove the real thing; the
// link's behaviour, blocks of every size among it, is tested on the fake
// line (link_ends_test). Beside a busy process on each core every edge waits
// for the scheduler to let the other end run, a few milliseconds: the runs
// move few bytes so that they stay short even then.
#include <gtest/gtest.h>

#include <chrono>
#include <cstdint>
#include <functional>
#include <vector>

#include "platform/port/cable_port.h"
#include "tests/support/cable_end.h"
#include "tests/support/forked_part.h"
#include "tests/support/link_traffic.h"
#include "tests/support/one_core.h"
#include "tests/support/scratch_dir.h"
#include "transfer/link/exchange.h"
#include "transfer/link/link_call.h"
#include "transfer/link/link_state.h"

namespace {

using Bytes = std::vector<std::uint8_t>;
using std::chrono::seconds;
using test_support::filler_block;
using test_support::reply_to;

// Bounds each end: after it Esc ends an exchange that keeps retrying.
constexpr seconds EXCHANGE_LIMIT(60);
constexpr seconds PEER_LIMIT(90);

constexpr std::size_t BLOCK_BYTES = 16;
constexpr std::size_t REQUEST_BYTES = 8;
constexpr int REQUEST_ROUNDS = 3;

// The handheld end's exit codes.
constexpr int PEER_OK = 0;
constexpr int PEER_WRONG_DATA = 1;
constexpr int PEER_GAVE_UP = 2;
constexpr int PEER_LINK_FAILED = 3;

class CableLinkTest : public ::testing::Test {
 protected:
  // The handheld's part in a child process; its result is the exit code.
  test_support::ForkedPart start_handheld(const std::function<int()>& part) {
    return test_support::ForkedPart([&] {
      int result = PEER_GAVE_UP;
      const int outcome = test_support::run_at_cable_end(cable_, port::CableEnd::HANDHELD, EXCHANGE_LIMIT,
                                                         [&] { result = part(); });
      return outcome == 0 ? result : PEER_GAVE_UP;
    });
  }

  // Runs the PC's part at the PC end; false when it gave up.
  bool run_pc(const std::function<void()>& part) {
    return test_support::run_at_cable_end(cable_, port::CableEnd::PC, EXCHANGE_LIMIT, part) == 0;
  }

  static int ending_of(test_support::ForkedPart& handheld) {
    return handheld.wait(PEER_LIMIT) ? handheld.exit_code() : -1;
  }

  void blocks_both_ways(std::size_t length) {
    const Bytes there = filler_block(length, 7);
    const Bytes back = filler_block(length, 101);
    test_support::ForkedPart handheld = start_handheld([&] {
      Bytes buffer(qx::BLOCK_LIMIT_MAX);
      const std::size_t got = qx::receive_block(buffer.data(), buffer.size());
      qx::send_block(back.data(), back.size());
      return got == length && Bytes(buffer.begin(), buffer.begin() + length) == there ? PEER_OK : PEER_WRONG_DATA;
    });
    Bytes buffer(length + 1);
    std::size_t got = 0;
    EXPECT_TRUE(run_pc([&] {
      qx::send_block(there.data(), there.size());
      got = qx::receive_block(buffer.data(), buffer.size());
    }));
    EXPECT_EQ(got, length);
    buffer.resize(length);
    EXPECT_TRUE(buffer == back) << "the block of " << length << " bytes came back changed";
    EXPECT_EQ(ending_of(handheld), PEER_OK) << handheld.errors();
  }

  // A request answered at once by a reply, a few times: every single
  // attempt must pass, for a lost edge would cost a failed attempt.
  void requests_answered_at_once(int rounds) {
    test_support::ForkedPart handheld = start_handheld([&] {
      Bytes buffer(qx::BLOCK_LIMIT_MAX);
      // The first block waits for both ends to be up.
      qx::receive_block(buffer.data(), buffer.size());
      for (int round = 0; round < rounds; ++round) {
        std::size_t got = 0;
        if (qx::link_receive(buffer.data(), buffer.size(), &got) != qx::LINK_OK) return PEER_LINK_FAILED;
        const Bytes reply = reply_to(Bytes(buffer.begin(), buffer.begin() + got));
        if (qx::link_send(reply.data(), reply.size()) != qx::LINK_OK) return PEER_LINK_FAILED;
      }
      return PEER_OK;
    });
    int passed = 0;
    int failed_result = qx::LINK_OK;
    EXPECT_TRUE(run_pc([&] {
      const Bytes hello{1};
      qx::send_block(hello.data(), hello.size());
      for (int round = 0; round < rounds; ++round) {
        const Bytes request = filler_block(REQUEST_BYTES, static_cast<unsigned>(round));
        Bytes reply(3);
        std::size_t got = 0;
        if (const int result = qx::link_send(request.data(), request.size()); result != qx::LINK_OK) {
          failed_result = result;
          return;
        }
        if (const int result = qx::link_receive(reply.data(), reply.size(), &got); result != qx::LINK_OK) {
          failed_result = result;
          return;
        }
        if (got != 3 || reply != reply_to(request)) return;
        ++passed;
      }
    }));
    EXPECT_EQ(passed, rounds) << "the exchange stopped with link result " << failed_result;
    EXPECT_EQ(ending_of(handheld), PEER_OK) << handheld.errors();
  }

  test_support::ScratchDir folder_;
  const std::string cable_ = folder_ / "cable";
};

TEST_F(CableLinkTest, ABlockGoesBothWaysIntact) { blocks_both_ways(BLOCK_BYTES); }

TEST_F(CableLinkTest, ABlockGoesBothWaysIntactOnOneCore) {
  const test_support::OneCore one_core;
  blocks_both_ways(BLOCK_BYTES);
}

TEST_F(CableLinkTest, RequestsAnsweredAtOnceLoseNoEdgeOnOneCore) {
  const test_support::OneCore one_core;
  requests_answered_at_once(REQUEST_ROUNDS);
}

}  // namespace
