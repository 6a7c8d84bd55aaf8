// corvantix-sim run as two programs over a real cable file: one serves its
// drive, the other plays the PC's end and makes requests of it; and the
// program's own ending and usage. What the requests do in detail is shown
// in one process by serve_request_test.cpp.
#include <gtest/gtest.h>
#include <signal.h>

#include <chrono>
#include <string>
#include <thread>
#include <vector>

#include "platform/port/cable_format.h"
#include "tests/support/child_process.h"
#include "tests/support/files.h"
#include "tests/support/patience.h"
#include "tests/support/scratch_dir.h"

namespace {

using test_support::Process;
using test_support::read_file;
using test_support::seconds;
using test_support::write_file;

const std::string SIM = std::string(QX_BIN_DIR) + "/corvantix-sim";
// An upper limit for a hung program; a run that goes well ends as soon as both processes do.
constexpr auto RUN_LIMIT = test_support::PATIENCE;

// Both programs get the same cable file but different folders: one serves drive, the other runs in
// local, where its own files are found.
class SimCable : public testing::Test {
 protected:
  // The paths below are already set when this body runs, and here the two folders behind them are
  // made. The cable file is left to the programs.
  SimCable() {
    scratch_.dir("drive");
    scratch_.dir("local");
  }

  std::vector<std::string> serve_command(std::vector<std::string> options) const {
    std::vector<std::string> argv = {SIM, "serve", drive_, "--cable", cable_};
    argv.insert(argv.end(), options.begin(), options.end());
    return argv;
  }

  // Whether the handheld's lines moved from idle in time: the serving end
  // has begun to wait for a request.
  bool handheld_waits_for_a_request() const {
    // Polls the file, as the server gives no other sign. The size is checked first, because the
    // file may be missing or still shorter than its two bytes.
    const auto deadline = std::chrono::steady_clock::now() + RUN_LIMIT;
    while (std::chrono::steady_clock::now() < deadline) {
      const std::string bytes = read_file(cable_);
      if (bytes.size() == port::CABLE_FILE_SIZE &&
          static_cast<std::uint8_t>(bytes[port::CABLE_STATUS_OFFSET]) != port::CABLE_STATUS_IDLE) {
        return true;
      }
      std::this_thread::yield();
    }
    return false;
  }

  // Declared first, as the three paths below are built from it.
  test_support::ScratchDir scratch_;
  const std::string drive_ = scratch_ / "drive";
  const std::string local_ = scratch_ / "local";
  const std::string cable_ = scratch_ / "cable";
};

TEST_F(SimCable, AScriptOnStandardInputIsServedOverTheCable) {
  const std::string readme(5000, 'r');
  write_file(drive_ + "/README.TXT", readme);
  const std::string notes(3000, 'n');
  write_file(local_ + "/notes.txt", notes);
  // The server ends by itself after four requests. The quit is one of them: it is ignored, but it
  // counts.
  Process server({serve_command({"--requests", "4"}), scratch_.path(), {}});
  server.close_input();
  // Started in the local folder, so got.txt and notes.txt in the script are found there.
  Process requester({{SIM, "request", "--pc-end", "--cable", cable_}, local_, {}});
  requester.write_input("list *.*\nfetch README.TXT to got.txt\nstore notes.txt as NOTES.TXT\nquit\n");
  requester.close_input();
  // Both waits stop the test when they run out, since the exit codes and outputs below belong to
  // finished processes.
  ASSERT_TRUE(requester.wait(RUN_LIMIT)) << requester.errors();
  ASSERT_TRUE(server.wait(RUN_LIMIT)) << server.errors();
  EXPECT_EQ(requester.exit_code(), 0) << requester.errors();
  EXPECT_EQ(server.exit_code(), 0) << server.errors();
  EXPECT_EQ(requester.output(),
            "list *.*: 1 name: README.TXT\n"
            "fetch README.TXT: 5000 bytes\n"
            "store notes.txt as NOTES.TXT: 3000 bytes\n"
            "quit: sent\n");
  // The server never learns the requester's local file names, so its store line has only
  // NOTES.TXT.
  EXPECT_EQ(server.output(),
            "list *.*: 1 name: README.TXT\n"
            "fetch README.TXT: 5000 bytes\n"
            "store NOTES.TXT: 3000 bytes\n"
            "request code 0x04: ignored\n");
  EXPECT_EQ(read_file(local_ + "/got.txt"), readme);
  EXPECT_EQ(read_file(drive_ + "/NOTES.TXT"), notes);
  // Both ends left their lines idle.
  EXPECT_EQ(read_file(cable_), std::string("\x02\x20", 2));
}

TEST_F(SimCable, ServeEndsOnSigtermWithTheLinesIdleAndNothingRemoved) {
  write_file(drive_ + "/KEEP.TXT", "keep");
  Process server({serve_command({}), scratch_.path(), {}});
  server.close_input();
  // A signal sent too early could meet a program that is not yet ready to handle it; this test is
  // about ending in the middle of a wait.
  ASSERT_TRUE(handheld_waits_for_a_request()) << server.errors();
  server.signal(SIGTERM);
  ASSERT_TRUE(server.wait(RUN_LIMIT));
  // An exit code of 0 shows that the program ended by its own path and was not killed by the
  // signal.
  EXPECT_EQ(server.exit_code(), 0) << server.errors();
  // The PC's byte with its clock high, then the handheld's with its clock high.
  EXPECT_EQ(read_file(cable_), std::string("\x02\x20", 2));
  EXPECT_EQ(read_file(drive_ + "/KEEP.TXT"), "keep");
}

TEST_F(SimCable, UsageAndScriptErrorsAreTold) {
  struct Usage {
    std::vector<std::string> argv;
    int exit_code;
    const char* told;  // on standard error
  };
  // Two bytes that no line levels make: someone's file, not a cable.
  const std::string not_cable = scratch_ / "notes";
  write_file(not_cable, "ab");
  const Usage usages[] = {
      {{SIM, "serve", drive_}, 2, "corvantix-sim: no cable given"},
      {{SIM, "serve", drive_, "--cable", not_cable}, 2, "is not a cable file (its byte 0 holds 0x61"},
      {{SIM, "serve", scratch_ / "none", "--cable", cable_}, 2, "is not a folder"},
      {{SIM, "serve", drive_, "--cable", cable_, "--fault", "melt"}, 2, "unknown fault melt"},
      // A line that is no request is told and makes the run fail; nothing is sent for it.
      {{SIM, "request", "--pc-end", "--cable", cable_, "fetch", "code 2", "frobnicate X"}, 1,
       "request 3: unknown request frobnicate"},
  };
  for (const Usage& usage : usages) {
    Process run({usage.argv, local_, {}});
    run.close_input();
    ASSERT_TRUE(run.wait(RUN_LIMIT)) << usage.argv.back();
    EXPECT_EQ(run.exit_code(), usage.exit_code) << usage.argv.back() << "\n" << run.errors();
    EXPECT_NE(run.errors().find(usage.told), std::string::npos) << run.errors();
    EXPECT_EQ(run.output(), "") << usage.argv.back();
  }
  EXPECT_EQ(read_file(not_cable), "ab");
  Process help({{SIM, "--help"}, "", {}});
  help.close_input();
  ASSERT_TRUE(help.wait(RUN_LIMIT));
  EXPECT_EQ(help.exit_code(), 0);
  for (const char* word : {"serve DIR", "request", "fetch NAME", "store FILE", "list PATTERN", "code N", "quit",
                           "--block-size", "--refuse-store", "--fault", "--start-delay", "--turnaround", "--edge-delay", "--give-up",
                           "--requests"}) {
    EXPECT_NE(help.output().find(word), std::string::npos) << word;
  }
}

}  // namespace
