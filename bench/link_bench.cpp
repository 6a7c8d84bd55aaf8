// How fast the link moves data between two processes over a cable file, and
// what waiting costs. Prints key: value lines:
//   link_block_bytes_per_s      data blocks of 28672 bytes sent one way,
//                               through send_block and receive_block
//   link_handshake_bytes_per_s  bare bytes, the same four clock cycles each,
//                               without framing or delays
//   link_limit_bytes_per_s      what the framing allows at that handshake
//                               rate: a block's bytes on the wire plus the two
//                               turnaround waits of a block (1.5 tick periods
//                               each on average)
//   link_ratio                  the block rate over that limit
//   link_one_core_bytes_per_s   the block rate with both ends on one core
//   link_wait_cpu_percent       the processor a PC end uses while it waits
//                               10 s for a handheld that is not there
#include <sched.h>
#include <stdlib.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "platform/dos/clock.h"
#include "platform/dos/keyboard.h"
#include "platform/port/cable_port.h"
#include "platform/port/port.h"
#include "transfer/link/exchange.h"
#include "transfer/link/line.h"

namespace {

using Clock = std::chrono::steady_clock;

constexpr int ROUNDS = 6;
constexpr std::size_t HANDSHAKE_BYTES_PER_ROUND = 96 * 1024;
constexpr int BLOCKS_PER_ROUND = 5;
constexpr int ONE_CORE_BLOCKS = 6;
constexpr std::size_t FRAME_BYTES = 6;  // sync, reply, two length bytes, checksum, acknowledgement
constexpr double TURNAROUND_WAITS_PER_BLOCK = 2;
constexpr double AVERAGE_WAIT_PERIODS = 1.5;
constexpr auto ABSENT_PEER_WAIT = std::chrono::seconds(10);
constexpr auto GIVE_UP_AFTER = std::chrono::seconds(60);

// Esc arrives at a set time: it ends a wait for an absent peer, and it keeps
// a run whose other end died from going on for ever.
class EscAt : public dos::Keyboard {
 public:
  explicit EscAt(Clock::time_point when) : when_(when) {}
  dos::Key read_key() override {
    pressed_ = true;
    return {dos::KEY_ESC, false};
  }
  bool key_waiting() override { return !pressed_ && Clock::now() >= when_; }
  void read_line(char* buffer, int) override { buffer[0] = '\0'; }

 private:
  Clock::time_point when_;
  bool pressed_ = false;
};

[[noreturn]] void give_up(const char* what) {
  std::fprintf(stderr, "qx-bench-link: %s\n", what);
  std::exit(1);
}

// Runs part at the handheld end in a child process.
pid_t start_handheld(const std::string& cable, const std::function<void()>& part) {
  const pid_t child = fork();
  if (child < 0) give_up("cannot start the handheld end");
  if (child == 0) {
    port::CablePort handheld(cable, port::CableEnd::HANDHELD);
    port::set_port(&handheld);
    EscAt bound(Clock::now() + GIVE_UP_AFTER);
    dos::set_keyboard(&bound);
    try {
      _exit(qx::set_fail_point(part) == 0 ? 0 : 1);
    } catch (const qx::LineTimeout&) {
      _exit(1);
    }
  }
  return child;
}

void await_handheld(pid_t child) {
  int status = 0;
  if (waitpid(child, &status, 0) != child || !WIFEXITED(status) || WEXITSTATUS(status) != 0) {
    give_up("the handheld end failed");
  }
}

struct Rates {
  double handshake_bytes_per_s = 0;
  double block_bytes_per_s = 0;
};

// One pair of ends takes turns at bare bytes and at blocks, so that both
// rates are measured under the same conditions (the same cores, the same
// load). The first block or byte after a change of kind waits a turnaround
// that belongs to neither measurement and is not timed.
Rates measure(const std::string& cable, int rounds, std::size_t bytes_per_round, int blocks_per_round) {
  const pid_t handheld = start_handheld(cable, [=] {
    std::vector<std::uint8_t> buffer(qx::BLOCK_LIMIT_MAX);
    for (int round = 0; round < rounds; ++round) {
      for (int i = 0; i <= blocks_per_round; ++i) qx::receive_block(buffer.data(), buffer.size());
      for (std::size_t i = 0; bytes_per_round > 0 && i <= bytes_per_round; ++i) qx::line_receive_byte();
    }
  });
  std::vector<std::uint8_t> data(qx::BLOCK_LIMIT_MAX);
  for (std::size_t i = 0; i < data.size(); ++i) data[i] = static_cast<std::uint8_t>(i * 7);
  port::CablePort pc(cable, port::CableEnd::PC);
  port::set_port(&pc);
  EscAt bound(Clock::now() + GIVE_UP_AFTER);
  dos::set_keyboard(&bound);
  double handshake_seconds = 0;
  double block_seconds = 0;
  int outcome = 0;
  try {
    outcome = qx::set_fail_point([&] {
      for (int round = 0; round < rounds; ++round) {
        qx::send_block(data.data(), data.size());
        const Clock::time_point blocks_start = Clock::now();
        for (int i = 0; i < blocks_per_round; ++i) qx::send_block(data.data(), data.size());
        block_seconds += std::chrono::duration<double>(Clock::now() - blocks_start).count();
        if (bytes_per_round == 0) continue;
        qx::line_send_byte(0);
        const Clock::time_point bytes_start = Clock::now();
        for (std::size_t i = 0; i < bytes_per_round; ++i) qx::line_send_byte(static_cast<std::uint8_t>(i));
        handshake_seconds += std::chrono::duration<double>(Clock::now() - bytes_start).count();
      }
    });
  } catch (const qx::LineTimeout&) {
    give_up("the handheld end stopped following");
  }
  port::set_port(nullptr);
  dos::set_keyboard(nullptr);
  if (outcome != 0) give_up("the PC end failed");
  await_handheld(handheld);
  Rates rates;
  if (bytes_per_round > 0)
    rates.handshake_bytes_per_s = static_cast<double>(rounds * bytes_per_round) / handshake_seconds;
  rates.block_bytes_per_s = static_cast<double>(rounds * blocks_per_round) * qx::BLOCK_LIMIT_MAX / block_seconds;
  return rates;
}

double one_core_block_bytes_per_s(const std::string& cable) {
  cpu_set_t all;
  if (sched_getaffinity(0, sizeof all, &all) != 0) give_up("cannot read the processor affinity");
  cpu_set_t one;
  CPU_ZERO(&one);
  for (int cpu = 0; cpu < CPU_SETSIZE; ++cpu) {
    if (CPU_ISSET(cpu, &all)) {
      CPU_SET(cpu, &one);
      break;
    }
  }
  if (sched_setaffinity(0, sizeof one, &one) != 0) give_up("cannot pin to one core");
  // The handheld end inherits the pin.
  const double rate = measure(cable, 1, 0, ONE_CORE_BLOCKS).block_bytes_per_s;
  sched_setaffinity(0, sizeof all, &all);
  return rate;
}

// A PC end that tries to send its first block to nobody, as QX does while it
// shows "Waiting for connection ...", until Esc after 10 s.
double waiting_cpu_percent(const std::string& cable) {
  const Clock::time_point start = Clock::now();
  const pid_t child = fork();
  if (child < 0) give_up("cannot start the waiting end");
  if (child == 0) {
    port::CablePort pc(cable, port::CableEnd::PC);
    port::set_port(&pc);
    EscAt esc(Clock::now() + ABSENT_PEER_WAIT);
    dos::set_keyboard(&esc);
    const std::uint8_t request[82] = {};
    _exit(qx::set_fail_point([&] { qx::send_block(request, sizeof request); }) == qx::OUTCOME_QUIET ? 0 : 1);
  }
  int status = 0;
  rusage used{};
  if (wait4(child, &status, 0, &used) != child || !WIFEXITED(status) || WEXITSTATUS(status) != 0) {
    give_up("the waiting end failed");
  }
  const double wall = std::chrono::duration<double>(Clock::now() - start).count();
  const double cpu = static_cast<double>(used.ru_utime.tv_sec + used.ru_stime.tv_sec) +
                     static_cast<double>(used.ru_utime.tv_usec + used.ru_stime.tv_usec) / 1e6;
  return 100.0 * cpu / wall;
}

}  // namespace

int main() {
  char folder_template[] = "/tmp/qx-bench-link-XXXXXX";
  if (mkdtemp(folder_template) == nullptr) give_up("cannot make a scratch folder");
  const std::string folder = folder_template;

  const Rates rates = measure(folder + "/two-ends", ROUNDS, HANDSHAKE_BYTES_PER_ROUND, BLOCKS_PER_ROUND);
  const double handshake = rates.handshake_bytes_per_s;
  const double blocks = rates.block_bytes_per_s;
  const double block_seconds = static_cast<double>(qx::BLOCK_LIMIT_MAX + FRAME_BYTES) / handshake +
                               TURNAROUND_WAITS_PER_BLOCK * AVERAGE_WAIT_PERIODS / dos::TICKS_PER_SECOND;
  const double limit = qx::BLOCK_LIMIT_MAX / block_seconds;
  const double one_core = one_core_block_bytes_per_s(folder + "/one-core");
  const double wait_cpu = waiting_cpu_percent(folder + "/absent");
  std::filesystem::remove_all(folder);

  std::printf("link_block_bytes_per_s: %.0f\n", blocks);
  std::printf("link_handshake_bytes_per_s: %.0f\n", handshake);
  std::printf("link_limit_bytes_per_s: %.0f\n", limit);
  std::printf("link_ratio: %.3f\n", blocks / limit);
  std::printf("link_one_core_bytes_per_s: %.0f\n", one_core);
  std::printf("link_wait_cpu_percent: %.2f\n", wait_cpu);
  return 0;
}
