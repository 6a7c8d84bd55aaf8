// cp of a file out of qx-mount against qx /r of the same file, in the same
// run, over a virtual cable to the simulated Corvantix. Prints key: value
// lines:
//   mount_qx_fetch_s   qx /r of a 1 MiB file
//   mount_cp_s         cp of that file out of a fresh mount (its listing and
//                      its fetch into the cache)
//   mount_ratio        mount_qx_fetch_s over mount_cp_s: the mount's speed as
//                      a share of QX's (1 is as fast)
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include "tests/support/child_process.h"
#include "tests/support/files.h"
#include "tests/support/scratch_dir.h"
#include "tests/support/test_data.h"

namespace {

using test_support::Process;
using test_support::ProcessOptions;
using std::chrono::seconds;

constexpr std::size_t FILE_BYTES = 1024 * 1024;
constexpr seconds RUN_LIMIT{600};

std::string bin_dir() { return std::filesystem::canonical("/proc/self/exe").parent_path().string(); }


using test_support::mounted_at;

ProcessOptions program(std::vector<std::string> argv, const std::string& cable = "") {
  ProcessOptions options;
  options.argv = std::move(argv);
  if (!cable.empty()) options.environment = {{"QX_PORT", "cable:" + cable}};
  return options;
}

// Runs the program to its end and gives the seconds it took.
double timed(const ProcessOptions& options, const char* what) {
  const auto start = std::chrono::steady_clock::now();
  Process run(options);
  run.close_input();
  if (!run.wait(RUN_LIMIT) || run.exit_code() != 0) {
    throw std::runtime_error(std::string(what) + " failed: " + run.output() + run.errors());
  }
  const std::chrono::duration<double> took = std::chrono::steady_clock::now() - start;
  return took.count();
}

}  // namespace

int main() {
  try {
    const test_support::ScratchDir scratch;
    const std::string drive = scratch / "drive", pc = scratch / "pc", mnt = scratch / "mnt",
                      cable = scratch / "cable";
    for (const std::string& folder : {drive, pc, mnt}) std::filesystem::create_directory(folder);
    const std::string data = test_support::filler(FILE_BYTES);
    test_support::write_file(drive + "/BIG.BIN", data);
    Process simulator(program({bin_dir() + "/corvantix-sim", "serve", drive, "--cable", cable}));

    ProcessOptions fetch = program({bin_dir() + "/qx", "/r", "BIG.BIN"}, cable);
    fetch.directory = pc;
    const double qx_seconds = timed(fetch, "qx /r");
    if (test_support::read_file(pc + "/BIG.BIN") != data) throw std::runtime_error("qx /r fetched other bytes");

    Process mount(program({bin_dir() + "/qx-mount", "-f", "--listing-timeout=600", mnt}, cable));
    const auto deadline = std::chrono::steady_clock::now() + RUN_LIMIT;
    while (!mounted_at(mnt)) {
      if (std::chrono::steady_clock::now() > deadline) throw std::runtime_error("qx-mount did not mount");
      std::this_thread::yield();
    }
    const double cp_seconds = timed(program({"/usr/bin/cp", mnt + "/BIG.BIN", pc + "/COPY.BIN"}), "cp");
    const bool same = test_support::read_file(pc + "/COPY.BIN") == data;
    timed(program({"/usr/bin/fusermount3", "-u", mnt}), "fusermount3 -u");
    mount.wait(RUN_LIMIT);
    simulator.stop();
    if (!same) throw std::runtime_error("cp out of the mount gave other bytes");

    std::printf("mount_qx_fetch_s: %.3f\n", qx_seconds);
    std::printf("mount_cp_s: %.3f\n", cp_seconds);
    std::printf("mount_ratio: %.3f\n", qx_seconds / cp_seconds);
    return 0;
  } catch (const std::exception& error) {
    std::fprintf(stderr, "qx-bench-mount: %s\n", error.what());
    return 1;
  }
}
