// What the transfer operations add to the bare exchange of blocks, and that
// QX's memory does not grow with the file. Prints key: value lines:
//   transfer_send_bytes_per_s   a 2 MiB file sent by QX /t to the simulated
//                               Corvantix over a virtual cable
//   transfer_fetch_bytes_per_s  the same file fetched back by QX /r
//   transfer_ratio              the slower of the two over
//                               link_block_bytes_per_s, which qx-bench-link
//                               measures in the same run
//   transfer_peak_kib_1mib      QX's peak resident memory sending 1 MiB
//   transfer_peak_kib_4mib      the same for 4 MiB
// The simulator keeps the waits that QX keeps (2 ticks before it sends right
// after receiving).
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <stdexcept>
#include <string>
#include <vector>

#include "tests/support/child_process.h"
#include "tests/support/files.h"
#include "tests/support/scratch_dir.h"
#include "tests/support/test_data.h"

namespace {

using test_support::Process;
using test_support::ProcessOptions;
using std::chrono::seconds;

constexpr std::size_t SPEED_FILE_BYTES = 2 * 1024 * 1024;

std::string bin_dir() { return std::filesystem::canonical("/proc/self/exe").parent_path().string(); }


struct Run {
  double seconds;
  long peak_rss_kib;
};

// Runs QX in folder against a simulator serving drive over a fresh cable.
Run run_qx(const std::string& qx, const std::string& folder, const std::string& drive, const std::string& cable,
           const std::vector<std::string>& arguments) {
  std::filesystem::remove(cable);
  Process simulator({{bin_dir() + "/corvantix-sim", "serve", drive, "--cable", cable}, "", {}});
  ProcessOptions options{{qx}, folder, {{"QX_PORT", "cable:" + cable}}};
  options.argv.insert(options.argv.end(), arguments.begin(), arguments.end());
  const auto start = std::chrono::steady_clock::now();
  Process transfer(options);
  transfer.close_input();
  if (!transfer.wait(seconds(120))) throw std::runtime_error("QX did not finish: " + transfer.output());
  const std::chrono::duration<double> took = std::chrono::steady_clock::now() - start;
  if (transfer.exit_code() != 0) throw std::runtime_error("QX failed: " + transfer.output());
  simulator.stop();
  return {took.count(), transfer.peak_rss_kib()};
}

double link_block_bytes_per_s() {
  Process link({{bin_dir() + "/qx-bench-link"}, "", {}});
  link.close_input();
  if (!link.wait(seconds(150)) || link.exit_code() != 0) throw std::runtime_error("qx-bench-link failed");
  const std::string output = link.output();
  const std::string key = "link_block_bytes_per_s: ";
  const std::size_t at = output.find(key);
  if (at == std::string::npos) throw std::runtime_error("qx-bench-link gave no link_block_bytes_per_s");
  return std::stod(output.substr(at + key.size()));
}

}  // namespace

int main() {
  try {
    test_support::ScratchDir scratch;
    const std::string pc = scratch / "pc";
    const std::string drive = scratch / "drive";
    const std::string cable = scratch / "cable";
    std::filesystem::create_directory(pc);
    std::filesystem::create_directory(drive);
    const std::string qx = test_support::english_qx(bin_dir(), pc);

    test_support::write_file(pc + "/SPEED.BIN", test_support::filler(SPEED_FILE_BYTES));
    const Run send = run_qx(qx, pc, drive, cable, {"/t", "SPEED.BIN"});
    std::filesystem::remove(pc + "/SPEED.BIN");
    const Run fetch = run_qx(qx, pc, drive, cable, {"/r", "SPEED.BIN"});
    if (test_support::read_file(pc + "/SPEED.BIN") != test_support::filler(SPEED_FILE_BYTES)) {
      throw std::runtime_error("the fetched file differs");
    }
    const double send_rate = static_cast<double>(SPEED_FILE_BYTES) / send.seconds;
    const double fetch_rate = static_cast<double>(SPEED_FILE_BYTES) / fetch.seconds;
    const double link_rate = link_block_bytes_per_s();

    long peak[2] = {};
    const std::size_t sizes[2] = {1024 * 1024, 4 * 1024 * 1024};
    for (int i = 0; i < 2; ++i) {
      test_support::write_file(pc + "/PEAK.BIN", test_support::filler(sizes[i]));
      std::filesystem::remove(drive + "/PEAK.BIN");
      peak[i] = run_qx(qx, pc, drive, cable, {"/t", "PEAK.BIN"}).peak_rss_kib;
    }

    std::printf("transfer_send_bytes_per_s: %.0f\n", send_rate);
    std::printf("transfer_fetch_bytes_per_s: %.0f\n", fetch_rate);
    std::printf("transfer_ratio: %.3f\n", std::min(send_rate, fetch_rate) / link_rate);
    std::printf("transfer_peak_kib_1mib: %ld\n", peak[0]);
    std::printf("transfer_peak_kib_4mib: %ld\n", peak[1]);
    return 0;
  } catch (const std::exception& error) {
    std::fprintf(stderr, "qx-bench-transfer: %s\n", error.what());
    return 1;
  }
}
