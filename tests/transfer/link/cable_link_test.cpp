// The link between two processes over a real cable file: the test process is
// the PC end, a child at the handheld end runs the same link code.
#include <gtest/gtest.h>
#include <sched.h>
#include <stdlib.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "platform/dos/keyboard.h"
#include "platform/port/cable_port.h"
#include "platform/port/port.h"
#include "transfer/link/exchange.h"
#include "transfer/link/link_call.h"

namespace {

using Bytes = std::vector<std::uint8_t>;

// Bounds every exchange: after the deadline Esc is waiting, which ends the
// exchange through the failure escape instead of letting it retry forever.
class EscAfter : public dos::Keyboard {
 public:
  explicit EscAfter(std::chrono::seconds limit) : deadline_(std::chrono::steady_clock::now() + limit) {}
  dos::Key read_key() override {
    pressed_ = true;
    return {dos::KEY_ESC, false};
  }
  bool key_waiting() override { return !pressed_ && std::chrono::steady_clock::now() >= deadline_; }
  void read_line(char* buffer, int) override { buffer[0] = '\0'; }

 private:
  std::chrono::steady_clock::time_point deadline_;
  bool pressed_ = false;
};

constexpr auto EXCHANGE_LIMIT = std::chrono::seconds(240);

// Child exit codes.
constexpr int PEER_OK = 0;
constexpr int PEER_WRONG_DATA = 1;
constexpr int PEER_GAVE_UP = 2;
constexpr int PEER_LINK_FAILED = 3;

Bytes pattern(std::size_t length, unsigned seed) {
  Bytes bytes(length);
  for (std::size_t i = 0; i < length; ++i) bytes[i] = static_cast<std::uint8_t>(i * 31 + seed + (i >> 8));
  return bytes;
}

class CableLinkTest : public ::testing::Test {
 protected:
  void SetUp() override {
    char folder[] = "/tmp/qx-cable-XXXXXX";
    ASSERT_NE(mkdtemp(folder), nullptr);
    folder_ = folder;
    cable_ = folder_ + "/cable";
    ASSERT_EQ(sched_getaffinity(0, sizeof affinity_, &affinity_), 0);
  }

  void TearDown() override {
    sched_setaffinity(0, sizeof affinity_, &affinity_);
    dos::set_keyboard(nullptr);
    port::set_port(nullptr);
    std::filesystem::remove_all(folder_);
  }

  // Both processes on the first core this one may use.
  void share_one_core() {
    cpu_set_t one;
    CPU_ZERO(&one);
    for (int cpu = 0; cpu < CPU_SETSIZE; ++cpu) {
      if (CPU_ISSET(cpu, &affinity_)) {
        CPU_SET(cpu, &one);
        break;
      }
    }
    ASSERT_EQ(sched_setaffinity(0, sizeof one, &one), 0);
  }

  // Runs the handheld's part in a child process; its result is the exit code.
  void start_peer(const std::function<int()>& part) {
    peer_ = fork();
    ASSERT_GE(peer_, 0);
    if (peer_ == 0) {
      port::CablePort handheld(cable_, port::CableEnd::HANDHELD);
      port::set_port(&handheld);
      EscAfter bound(EXCHANGE_LIMIT);
      dos::set_keyboard(&bound);
      _exit(part());
    }
  }

  int peer_result() {
    int status = 0;
    EXPECT_EQ(waitpid(peer_, &status, 0), peer_);
    return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
  }

  // Runs the PC's part at the PC end; false when it gave up.
  bool run_pc(const std::function<void()>& part) {
    port::CablePort pc(cable_, port::CableEnd::PC);
    port::set_port(&pc);
    EscAfter bound(EXCHANGE_LIMIT);
    dos::set_keyboard(&bound);
    const int outcome = qx::set_fail_point(part);
    port::set_port(nullptr);
    dos::set_keyboard(nullptr);
    return outcome == 0;
  }

  void blocks_both_ways(std::size_t length) {
    const Bytes there = pattern(length, 7);
    const Bytes back = pattern(length, 101);
    start_peer([&] {
      Bytes buffer(qx::BLOCK_LIMIT_MAX);
      std::size_t got = 0;
      if (qx::set_fail_point([&] {
            got = qx::receive_block(buffer.data(), buffer.size());
            qx::send_block(back.data(), back.size());
          }) != 0) {
        return PEER_GAVE_UP;
      }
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
    EXPECT_EQ(peer_result(), PEER_OK);
  }

  // A request answered at once by a reply, a hundred times: every single
  // attempt must pass, for a lost edge would cost a failed attempt.
  void requests_answered_at_once() {
    constexpr int ROUNDS = 100;
    const auto reply_to = [](const Bytes& request) {
      unsigned sum = 0;
      for (std::uint8_t byte : request) sum += byte;
      return Bytes{static_cast<std::uint8_t>(sum), static_cast<std::uint8_t>(sum >> 8), request[0]};
    };
    start_peer([&] {
      Bytes buffer(qx::BLOCK_LIMIT_MAX);
      // The first block waits for both ends to be up.
      if (qx::set_fail_point([&] { qx::receive_block(buffer.data(), buffer.size()); }) != 0) return PEER_GAVE_UP;
      for (int round = 0; round < ROUNDS; ++round) {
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
      for (int round = 0; round < ROUNDS; ++round) {
        const Bytes request = pattern(82, static_cast<unsigned>(round));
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
    EXPECT_EQ(passed, ROUNDS) << "the exchange stopped with link result " << failed_result;
    EXPECT_EQ(peer_result(), PEER_OK);
  }

  std::string folder_;
  std::string cable_;
  cpu_set_t affinity_{};
  pid_t peer_ = -1;
};

class CableBlocks : public CableLinkTest, public ::testing::WithParamInterface<std::size_t> {};

TEST_P(CableBlocks, GoBothWaysIntact) { blocks_both_ways(GetParam()); }

TEST_P(CableBlocks, GoBothWaysIntactOnOneCore) {
  share_one_core();
  blocks_both_ways(GetParam());
}

INSTANTIATE_TEST_SUITE_P(Sizes, CableBlocks, ::testing::Values(1, 700, qx::BLOCK_LIMIT_MAX));

TEST_F(CableLinkTest, RequestsAnsweredAtOnceLoseNoEdge) { requests_answered_at_once(); }

TEST_F(CableLinkTest, RequestsAnsweredAtOnceLoseNoEdgeOnOneCore) {
  share_one_core();
  requests_answered_at_once();
}

}  // namespace
