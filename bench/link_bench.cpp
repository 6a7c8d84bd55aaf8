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
// and for each backend of the port, cable (the virtual cable) and ppdev (the
// ppdev port through the stand-in, corvantix-sim parport):
//   BACKEND_accesses_per_byte_sent      port accesses the link makes for a
//   BACKEND_accesses_per_byte_received  byte, a read that only repeats the
//                                       read before it (a poll while the
//                                       other end has not followed) aside;
//                                       the line discipline needs 24 and 16
//   BACKEND_polls_per_byte_sent         those repeated reads
//   BACKEND_polls_per_byte_received
//   BACKEND_access_ns                   the cost of one access
//   BACKEND_access_limit_bytes_per_s    the rate that cost allows a byte
//                                       sent (24 accesses, the slower way)
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <string>
#include <vector>

#include "platform/dos/clock.h"
#include "platform/port/cable_format.h"
#include "platform/port/cable_port.h"
#include "platform/port/ppdev_port.h"
#include "tests/support/cable_end.h"
#include "tests/support/forked_part.h"
#include "tests/support/one_core.h"
#include "tests/support/port_stand_in.h"
#include "tests/support/scratch_dir.h"
#include "transfer/link/exchange.h"
#include "transfer/link/line.h"
#include "transfer/link/link_state.h"

namespace {

using Clock = std::chrono::steady_clock;
using test_support::ForkedPart;

constexpr int ROUNDS = 6;
constexpr std::size_t HANDSHAKE_BYTES_PER_ROUND = 96 * 1024;
constexpr int BLOCKS_PER_ROUND = 5;
constexpr int ONE_CORE_BLOCKS = 6;
constexpr std::size_t FRAME_BYTES = 6;  // sync, reply, two length bytes, checksum, acknowledgement
constexpr double TURNAROUND_WAITS_PER_BLOCK = 2;
constexpr double AVERAGE_WAIT_PERIODS = 1.5;
// Esc ends the wait for an absent peer after this long, and keeps a run
// whose other end died from going on for ever.
constexpr auto ABSENT_PEER_WAIT = std::chrono::seconds(10);
constexpr auto GIVE_UP_AFTER = std::chrono::seconds(60);
// Each bit rides on one clock edge, two bits a clock cycle, four cycles a
// byte. The sender makes both edges of a cycle in two writes each (the bit
// with its clock level, then the clock's edge) and reads once for each of
// the receiver's follows; the receiver reads each edge and follows it.
constexpr int CYCLES_PER_BYTE = 4;
constexpr int SEND_ACCESSES_PER_BYTE = CYCLES_PER_BYTE * (4 + 2);
constexpr int RECEIVE_ACCESSES_PER_BYTE = CYCLES_PER_BYTE * (2 + 2);
static_assert(SEND_ACCESSES_PER_BYTE == 24 && RECEIVE_ACCESSES_PER_BYTE == 16);
constexpr int COUNTED_BYTES = 256;
constexpr int TIMED_ACCESSES = 4000;

[[noreturn]] void give_up(const char* what) {
  std::fprintf(stderr, "qx-bench-link: %s\n", what);
  std::exit(1);
}

// Runs part at the handheld end in a child process; a bare byte that times
// out ends the child with a failing code, as the failure escape does.
ForkedPart start_handheld(const std::string& cable, const std::function<void()>& part) {
  return ForkedPart(
      [&] { return test_support::run_at_cable_end(cable, port::CableEnd::HANDHELD, GIVE_UP_AFTER, part); });
}

void await_handheld(ForkedPart& child) {
  if (!child.wait(GIVE_UP_AFTER) || child.exit_code() != 0) give_up("the handheld end failed");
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
  ForkedPart handheld = start_handheld(cable, [=] {
    std::vector<std::uint8_t> buffer(qx::BLOCK_LIMIT_MAX);
    for (int round = 0; round < rounds; ++round) {
      for (int i = 0; i <= blocks_per_round; ++i) qx::receive_block(buffer.data(), buffer.size());
      for (std::size_t i = 0; bytes_per_round > 0 && i <= bytes_per_round; ++i) qx::line_receive_byte();
    }
  });
  std::vector<std::uint8_t> data(qx::BLOCK_LIMIT_MAX);
  for (std::size_t i = 0; i < data.size(); ++i) data[i] = static_cast<std::uint8_t>(i * 7);
  double handshake_seconds = 0;
  double block_seconds = 0;
  int outcome = 0;
  try {
    outcome = test_support::run_at_cable_end(cable, port::CableEnd::PC, GIVE_UP_AFTER, [&] {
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
  if (outcome != 0) give_up("the PC end failed");
  await_handheld(handheld);
  Rates rates;
  if (bytes_per_round > 0)
    rates.handshake_bytes_per_s = static_cast<double>(rounds * bytes_per_round) / handshake_seconds;
  rates.block_bytes_per_s = static_cast<double>(rounds * blocks_per_round) * qx::BLOCK_LIMIT_MAX / block_seconds;
  return rates;
}

double one_core_block_bytes_per_s(const std::string& cable) {
  const test_support::OneCore one_core;  // the handheld end inherits the pin
  return measure(cable, 1, 0, ONE_CORE_BLOCKS).block_bytes_per_s;
}

// A PC end that tries to send its first block to nobody, as QX does while it
// shows "Waiting for connection ...", until Esc after 10 s.
double waiting_cpu_percent(const std::string& cable) {
  const Clock::time_point start = Clock::now();
  ForkedPart waiting([&] {
    const std::uint8_t request[82] = {};
    const int outcome = test_support::run_at_cable_end(cable, port::CableEnd::PC, ABSENT_PEER_WAIT,
                                                       [&] { qx::send_block(request, sizeof request); });
    return outcome == qx::OUTCOME_QUIET ? 0 : 1;
  });
  if (!waiting.wait(GIVE_UP_AFTER) || waiting.exit_code() != 0) give_up("the waiting end failed");
  const double wall = std::chrono::duration<double>(Clock::now() - start).count();
  return 100.0 * waiting.cpu_seconds() / wall;
}

// The port as the link uses it, each access counted; a read right after a
// read is a poll.
class CountingPort : public port::Port {
 public:
  explicit CountingPort(port::Port& inner) : inner_(inner) {}
  void write_data(std::uint8_t value) override {
    ++accesses_;
    last_was_read_ = false;
    inner_.write_data(value);
  }
  std::uint8_t read_status() override {
    ++(last_was_read_ ? polls_ : accesses_);
    last_was_read_ = true;
    return inner_.read_status();
  }
  // Counts anew; returns the accesses and the polls counted until now.
  std::pair<std::uint64_t, std::uint64_t> take() {
    const std::pair<std::uint64_t, std::uint64_t> counted{accesses_, polls_};
    accesses_ = polls_ = 0;
    last_was_read_ = false;
    return counted;
  }

 private:
  port::Port& inner_;
  std::uint64_t accesses_ = 0;
  std::uint64_t polls_ = 0;
  bool last_was_read_ = false;
};

struct AccessCounts {
  double sent = 0, received = 0;              // accesses a byte
  double sent_polls = 0, received_polls = 0;  // repeated reads a byte
  double access_ns = 0;
};

// Bare bytes from the PC through pc_port, then back from the handheld end
// of cable, counted; then the cost of one access, with the other end gone.
AccessCounts count_accesses(port::Port& pc_port, const std::string& cable) {
  ForkedPart handheld = start_handheld(cable, [] {
    for (int i = 0; i < COUNTED_BYTES; ++i) qx::line_receive_byte();
    for (int i = 0; i < COUNTED_BYTES; ++i) qx::line_send_byte(static_cast<std::uint8_t>(i));
  });
  CountingPort counting(pc_port);
  AccessCounts counts;
  const int outcome = test_support::run_at_port(counting, GIVE_UP_AFTER, [&] {
    for (int i = 0; i < COUNTED_BYTES; ++i) qx::line_send_byte(static_cast<std::uint8_t>(i));
    const auto [sent, sent_polls] = counting.take();
    for (int i = 0; i < COUNTED_BYTES; ++i) qx::line_receive_byte();
    const auto [received, received_polls] = counting.take();
    counts = {static_cast<double>(sent) / COUNTED_BYTES, static_cast<double>(received) / COUNTED_BYTES,
              static_cast<double>(sent_polls) / COUNTED_BYTES, static_cast<double>(received_polls) / COUNTED_BYTES};
  });
  if (outcome != 0) give_up("the PC end failed while counting");
  await_handheld(handheld);
  const Clock::time_point start = Clock::now();
  for (int i = 0; i < TIMED_ACCESSES / 2; ++i) {
    pc_port.write_data(static_cast<std::uint8_t>(port::CABLE_PC_IDLE | (i & 1)));
    static_cast<void>(pc_port.read_status());
  }
  counts.access_ns = std::chrono::duration<double, std::nano>(Clock::now() - start).count() / TIMED_ACCESSES;
  pc_port.write_data(port::CABLE_PC_IDLE);
  return counts;
}

void print_counts(const char* backend, const AccessCounts& counts) {
  std::printf("%s_accesses_per_byte_sent: %.2f\n", backend, counts.sent);
  std::printf("%s_accesses_per_byte_received: %.2f\n", backend, counts.received);
  std::printf("%s_polls_per_byte_sent: %.2f\n", backend, counts.sent_polls);
  std::printf("%s_polls_per_byte_received: %.2f\n", backend, counts.received_polls);
  std::printf("%s_access_ns: %.1f\n", backend, counts.access_ns);
  std::printf("%s_access_limit_bytes_per_s: %.0f\n", backend, 1e9 / (SEND_ACCESSES_PER_BYTE * counts.access_ns));
}

}  // namespace

int main() {
  const test_support::ScratchDir folder;

  const Rates rates = measure(folder / "two-ends", ROUNDS, HANDSHAKE_BYTES_PER_ROUND, BLOCKS_PER_ROUND);
  const double handshake = rates.handshake_bytes_per_s;
  const double blocks = rates.block_bytes_per_s;
  const double block_seconds = static_cast<double>(qx::BLOCK_LIMIT_MAX + FRAME_BYTES) / handshake +
                               TURNAROUND_WAITS_PER_BLOCK * AVERAGE_WAIT_PERIODS / dos::TICKS_PER_SECOND;
  const double limit = qx::BLOCK_LIMIT_MAX / block_seconds;
  const double one_core = one_core_block_bytes_per_s(folder / "one-core");
  const double wait_cpu = waiting_cpu_percent(folder / "absent");

  std::printf("link_block_bytes_per_s: %.0f\n", blocks);
  std::printf("link_handshake_bytes_per_s: %.0f\n", handshake);
  std::printf("link_limit_bytes_per_s: %.0f\n", limit);
  std::printf("link_ratio: %.3f\n", blocks / limit);
  std::printf("link_one_core_bytes_per_s: %.0f\n", one_core);
  std::printf("link_wait_cpu_percent: %.2f\n", wait_cpu);

  {
    port::CablePort cable_port(folder / "counted", port::CableEnd::PC);
    print_counts("cable", count_accesses(cable_port, folder / "counted"));
  }
  const test_support::PortStandIn stand_in(folder / "port", folder / "through-ppdev");
  port::PpdevPort ppdev_port(stand_in.device());
  print_counts("ppdev", count_accesses(ppdev_port, folder / "through-ppdev"));
  return 0;
}
