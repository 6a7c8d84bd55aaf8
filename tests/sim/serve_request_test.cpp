// The simulator's two ends talking in one process: one serves its drive, the
// other plays the PC's end and makes requests of it, over a cable in memory
// and on one fake clock, so every run takes the same steps.
#include <dirent.h>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <algorithm>
#include <ctime>
#include <ostream>
#include <sstream>
#include <string>
#include <vector>

#include "platform/port/cable_format.h"
#include "sim/options.h"
#include "sim/session.h"
#include "sim/ticks.h"
#include "sim/wire.h"
#include "tests/sim/turn_taking_clock.h"
#include "tests/support/files.h"
#include "tests/support/local_time.h"
#include "tests/support/scratch_dir.h"
#include "tests/support/test_data.h"

namespace {

using test_support::read_file;
using test_support::write_file;

using test_support::local_time;

// Returns nothing because ASSERT_EQ needs a void function; on failure it leaves only this helper,
// and the calling test runs on. The nanoseconds are zero so that whole seconds can be compared
// later.
void set_mtime(const std::string& path, std::time_t when) {
  const timespec times[2] = {{when, 0}, {when, 0}};
  ASSERT_EQ(utimensat(AT_FDCWD, path.c_str(), times, 0), 0) << path;
}

// Gives -1 when the file cannot be looked at, which the tests use to check that a file is absent.
std::time_t mtime_of(const std::string& path) {
  struct stat info {};
  if (stat(path.c_str(), &info) != 0) return -1;
  return info.st_mtime;
}

using test_support::filler;

// Sorted, because readdir promises no order. Hidden names are included, so a leftover temporary
// file would show up as well.
std::vector<std::string> entries_of(const std::string& folder) {
  std::vector<std::string> names;
  DIR* dir = opendir(folder.c_str());
  while (const dirent* entry = readdir(dir)) {
    const std::string name = entry->d_name;
    if (name != "." && name != "..") names.push_back(name);
  }
  closedir(dir);
  std::sort(names.begin(), names.end());
  return names;
}

// Makes the folder and gives its path in one call, so that a const member can be set up with it.
std::string made_dir(const test_support::ScratchDir& scratch, const char* name) {
  scratch.dir(name);
  return scratch / name;
}

// What one end left: its exit code, its lines, its log.
struct EndRun {
  // Stays at -1 if the session never returned a code, so a run that broke off cannot look like a
  // success.
  int exit_code = -1;
  std::string out;
  std::string log;
};

// The ends are given the command lines of the program. The cable they name
// is never opened: they share two bytes in memory.
constexpr const char* CABLE = "in-memory";

// Runs both ends of a transfer on real folders with real command lines; only the cable and the
// clock are replaced. Each test fills drive_ and local_, calls run once, and then compares what
// both ends told and what is left on disk.
class SimEnds : public testing::Test {
 protected:
  struct Run {
    EndRun serve;
    EndRun request;
  };

  // Runs serve with the options against request with the request lines (or,
  // when there are none, the script on its input). The handheld starts
  // late_ticks after the PC's end.
  Run run(std::vector<std::string> serve_options, std::vector<std::string> lines,
          const std::string& script = "", std::uint32_t late_ticks = 0) {
    // Both ends go through the same parser as the program, so a renamed option fails here too.
    std::vector<std::string> serve_arguments = {"serve", drive_, "--cable", CABLE};
    serve_arguments.insert(serve_arguments.end(), serve_options.begin(), serve_options.end());
    std::vector<std::string> request_arguments = {"request", "--pc-end", "--cable", CABLE};
    request_arguments.insert(request_arguments.end(), lines.begin(), lines.end());
    const sim::Options serve = options_of(serve_arguments);
    const sim::Options request = options_of(request_arguments);

    std::uint8_t cable[port::CABLE_FILE_SIZE] = {};
    // Both bytes must be at their idle levels before either end looks: the zeros of the array
    // would mean clocks already low, like the first edge of a byte.
    cable[port::CABLE_PC_OFFSET] = port::CABLE_PC_IDLE;
    cable[port::CABLE_STATUS_OFFSET] = port::CABLE_STATUS_IDLE;
    // Two views of the same two bytes; the flag says which end of the cable each one is.
    sim::CableWire handheld_end(cable, false);
    sim::CableWire pc_end(cable, true);
    Run result;
    simtest::TurnTakingClock clock;
    // The two sessions take turns on the one clock, and each fills its own half of result.
    clock.run(
        [&](dos::Clock& handheld_clock) {
          // With late_ticks at zero the deadline is the present moment, so the handheld starts
          // without a delay.
          handheld_clock.sleep_until(handheld_clock.ticks() + late_ticks);
          result.serve = session(serve, handheld_end, handheld_clock, "");
        },
        [&](dos::Clock& pc_clock) { result.request = session(request, pc_end, pc_clock, script); });
    return result;
  }

  static sim::Options options_of(const std::vector<std::string>& arguments) {
    sim::Options options;
    // A failure is reported, but the run goes on with whatever was parsed, so look at this message
    // first when others follow it.
    EXPECT_NO_THROW(sim::parse_options(arguments, nullptr, options));
    return options;
  }

  // One end from start to finish. The streams are read only after run_session has returned, so out
  // and log are complete.
  static EndRun session(const sim::Options& options, sim::Wire& wire, dos::Clock& clock,
                        const std::string& script) {
    std::istringstream input(script);
    std::ostringstream out, log;
    EndRun end;
    end.exit_code = sim::run_session(options, wire, clock, input, out, log);
    end.out = out.str();
    end.log = log.str();
    return end;
  }

  // The order counts: the folders are made inside scratch_, and in_local_ needs local_.
  // Destruction runs the other way, so in_local_ goes first and scratch_ last.
  test_support::ScratchDir scratch_;
  const std::string drive_ = made_dir(scratch_, "drive");
  const std::string local_ = made_dir(scratch_, "local");
  // The requester's files are named from here, as from its current folder.
  test_support::InDirectory in_local_{local_};
};

TEST_F(SimEnds, FetchStoreAndListWithOverwriteAnswersRefusalsAndDates) {
  const std::string readme = filler(5000, 1);
  write_file(drive_ + "/README.TXT", readme);
  write_file(drive_ + "/EMPTY.DAT", "");
  // An even number of seconds, as packed file times count in steps of two; an odd second would
  // come back one lower and fail the comparison.
  const std::time_t readme_time = local_time(2001, 2, 3, 4, 5, 6);
  set_mtime(drive_ + "/README.TXT", readme_time);
  const std::string first = filler(3000, 2);
  const std::string second = filler(1200, 3);
  write_file(local_ + "/first.bin", first);
  write_file(local_ + "/second.bin", second);
  const std::time_t first_time = local_time(1999, 12, 31, 23, 59, 58);
  set_mtime(local_ + "/first.bin", first_time);

  // The order matters: NEW.BIN is made by the first store and already exists for the next two. One
  // of these answers no and the other gives no answer at all, and both must leave the file alone.
  // The lower-case new.bin has to meet the same file.
  const std::vector<std::string> script = {
      "list *.*",
      "fetch C:\\README.TXT to got.txt",
      "fetch EMPTY.DAT",
      "fetch NOPE.TXT to nope.txt",
      "fetch LONGNAME99.TXT to long.txt",
      "store first.bin as NEW.BIN",
      "store second.bin as NEW.BIN no",
      "store second.bin as new.bin",
      "store first.bin as \"BAD NAME.BIN\"",
      "store first.bin as \\NONE\\X.BIN",
      "list \\NONE\\*.*",
      "list *.BIN",
  };
  // The server stops after as many requests as there are lines, so refused and absent ones have to
  // count too.
  const Run run = this->run({"--requests", std::to_string(script.size())}, script);
  // A refusal or a missing file is a valid answer and no failure, so both ends still end with 0.
  EXPECT_EQ(run.request.exit_code, 0) << run.request.log;
  EXPECT_EQ(run.serve.exit_code, 0) << run.serve.log;

  // A bad name is refused before any data is sent. A store into a missing folder is accepted
  // first, so all 3000 bytes travel and only the final status, 0x10, says that nothing was kept.
  EXPECT_EQ(run.request.out,
            "list *.*: 2 names: EMPTY.DAT README.TXT\n"
            "fetch C:\\README.TXT: 5000 bytes\n"
            "fetch EMPTY.DAT: 0 bytes\n"
            "fetch NOPE.TXT: absent\n"
            "fetch LONGNAME99.TXT: refused\n"
            "store first.bin as NEW.BIN: 3000 bytes\n"
            "store second.bin as NEW.BIN: exists, not overwritten\n"
            "store second.bin as new.bin: exists, not overwritten\n"
            "store first.bin as BAD NAME.BIN: refused\n"
            "store first.bin as \\NONE\\X.BIN: 3000 bytes sent, not stored (0x10)\n"
            "list \\NONE\\*.*: error 3\n"
            "list *.BIN: 1 name: NEW.BIN\n");
  // The server knows the reason in words where the requester has only a number, and it tells the
  // remote names as they came, new.bin in lower case included.
  EXPECT_EQ(run.serve.out,
            "list *.*: 2 names: EMPTY.DAT README.TXT\n"
            "fetch C:\\README.TXT: 5000 bytes\n"
            "fetch EMPTY.DAT: 0 bytes\n"
            "fetch NOPE.TXT: absent\n"
            "fetch LONGNAME99.TXT: refused\n"
            "store NEW.BIN: 3000 bytes\n"
            "store NEW.BIN: exists, not overwritten\n"
            "store new.bin: exists, not overwritten\n"
            "store BAD NAME.BIN: refused\n"
            "store \\NONE\\X.BIN: 3000 bytes received, not stored (cannot create " +
                drive_ +
                "/NONE/X.BIN: No such file or directory)\n"
                "list \\NONE\\*.*: path not found\n"
                "list *.BIN: 1 name: NEW.BIN\n");

  EXPECT_EQ(read_file(local_ + "/got.txt"), readme);
  // The date travels with the file in both directions; NEW.BIN is checked for the other one below.
  EXPECT_EQ(mtime_of(local_ + "/got.txt"), readme_time);
  EXPECT_EQ(read_file(local_ + "/EMPTY.DAT"), "");
  EXPECT_EQ(mtime_of(local_ + "/nope.txt"), -1);
  // Still the first contents: neither of the later stores of second.bin got through.
  EXPECT_EQ(read_file(drive_ + "/NEW.BIN"), first);
  EXPECT_EQ(mtime_of(drive_ + "/NEW.BIN"), first_time);
  // No file half received is left anywhere.
  EXPECT_EQ(entries_of(drive_), (std::vector<std::string>{"EMPTY.DAT", "NEW.BIN", "README.TXT"}));
  // EMPTY.DAT was fetched without a local name and so lands under its own; nope.txt and long.txt
  // were never created.
  EXPECT_EQ(entries_of(local_), (std::vector<std::string>{"EMPTY.DAT", "first.bin", "got.txt", "second.bin"}));
}

TEST_F(SimEnds, AnOverwriteAnsweredYesReplacesTheFileWithItsDate) {
  write_file(drive_ + "/OLD.TXT", "old contents");
  const std::string fresh = filler(2500, 4);
  write_file(local_ + "/fresh", fresh);
  // Even seconds again, so the date survives the packing.
  const std::time_t fresh_time = local_time(2020, 6, 7, 8, 9, 10);
  set_mtime(local_ + "/fresh", fresh_time);
  // A handheld that starts a second late is waited for.
  const Run run = this->run({"--once"}, {"store fresh as OLD.TXT yes"}, "", sim::seconds_to_ticks(1));
  EXPECT_EQ(run.request.exit_code, 0) << run.request.log;
  EXPECT_EQ(run.serve.exit_code, 0) << run.serve.log;
  EXPECT_EQ(run.request.out, "store fresh as OLD.TXT: exists, overwritten, 2500 bytes\n");
  EXPECT_EQ(run.serve.out, "store OLD.TXT: exists, overwritten, 2500 bytes\n");
  // The file is now shorter or longer than before but exactly the new one, with nothing of the old
  // contents left.
  EXPECT_EQ(read_file(drive_ + "/OLD.TXT"), fresh);
  EXPECT_EQ(mtime_of(drive_ + "/OLD.TXT"), fresh_time);
}

// The refusal comes only after the data: the server takes all 4000 bytes and then answers 0x10.
// Both ends finish with 0, since the exchange itself went as it should.
TEST_F(SimEnds, AFullDiskRefusesTheStoreAndKeepsNothing) {
  write_file(local_ + "/file", filler(4000, 8));
  const Run run = this->run({"--once", "--refuse-store"}, {"store file as FILE.DAT"});
  EXPECT_EQ(run.request.exit_code, 0) << run.request.log;
  EXPECT_EQ(run.serve.exit_code, 0) << run.serve.log;
  EXPECT_EQ(run.request.out, "store file as FILE.DAT: 4000 bytes sent, not stored (0x10)\n");
  EXPECT_EQ(run.serve.out, "store FILE.DAT: 4000 bytes received, not stored (refused, as asked)\n");
  // Neither FILE.DAT nor a partial file under another name may remain.
  EXPECT_TRUE(entries_of(drive_).empty());
}

TEST_F(SimEnds, AScriptOnInputWithRequestsNotServed) {
  write_file(drive_ + "/A.TXT", "a");
  // The comment and the empty line are not requests and are not counted, so three requests end the
  // server: the list, the code and the quit, which travels as code 0x04.
  const Run run = this->run({"--requests", "3"}, {},
                            "# a listing, then two requests a server ignores\n\n"
                            "list *.*\ncode 0x07 bs=512\nquit\n");
  EXPECT_EQ(run.request.exit_code, 0) << run.request.log;
  EXPECT_EQ(run.serve.exit_code, 0) << run.serve.log;
  EXPECT_EQ(run.request.out, "list *.*: 1 name: A.TXT\ncode 0x07: sent\nquit: sent\n");
  EXPECT_EQ(run.serve.out, "list *.*: 1 name: A.TXT\nrequest code 0x07: ignored\nrequest code 0x04: ignored\n");
}

// Every block the serving end exchanged, as "send 3" or "receive 256".
std::vector<std::string> blocks_told(const std::string& log) {
  std::vector<std::string> blocks;
  std::istringstream lines(log);
  for (std::string line; std::getline(lines, line);) {
    // The count stands right after the marker: " sent, " has 7 characters and " received, " has
    // 11. stoul reads the digits from there and stops at the first other character, so the rest of
    // the line does not matter.
    const auto at = line.find(" sent, ");
    const auto from = line.find(" received, ");
    if (at != std::string::npos) blocks.push_back("send " + std::to_string(std::stoul(line.substr(at + 7))));
    if (from != std::string::npos) blocks.push_back("receive " + std::to_string(std::stoul(line.substr(from + 11))));
  }
  return blocks;
}

// Files are cut to the smaller of the two ends' block sizes: the handheld offers 256, and the
// requester asks for 100 in one fetch and 16 in the list. The 700 bytes go as 256 + 256 + 188 when
// stored and as seven times 100 when fetched back.
TEST_F(SimEnds, DataBlocksTakeTheSmallerBlockSizeAndAreExactlySized) {
  const std::string data = filler(700, 5);
  write_file(local_ + "/seven", data);
  write_file(drive_ + "/ROUND.DAT", filler(1024, 6));
  const Run run = this->run({"--requests", "4", "--block-size", "256", "--verbose"},
                            {"store seven as SEVEN.DAT", "fetch SEVEN.DAT to back bs=100", "fetch ROUND.DAT",
                             "list *.* bs=16"});
  EXPECT_EQ(run.request.exit_code, 0) << run.request.log;
  EXPECT_EQ(run.serve.exit_code, 0) << run.serve.log;
  EXPECT_EQ(read_file(local_ + "/back"), data);
  EXPECT_EQ(read_file(local_ + "/ROUND.DAT"), read_file(drive_ + "/ROUND.DAT"));
  // Compares the complete sequence, so an extra block, an empty one included, or a missing one
  // fails the test even when the files are right.
  EXPECT_EQ(blocks_told(run.serve.log),
            (std::vector<std::string>{
                // store at the handheld's 256: the request, the reply, 256 + 256 + 188, the status
                "receive 90", "send 3", "receive 256", "receive 256", "receive 188", "send 3",
                // fetch at the requester's 100
                "receive 82", "send 11", "send 100", "send 100", "send 100", "send 100", "send 100", "send 100",
                "send 100", "receive 3",
                // a multiple of the block size: no empty block after it
                "receive 82", "send 11", "send 256", "send 256", "send 256", "send 256", "receive 3",
                // the list stops at the last name that fits the requester's block
                "receive 82", "send 12"}));
  // The drive holds SEVEN.DAT as well, but the reply of 12 bytes has no room for a second name of
  // nine letters within 16.
  EXPECT_NE(run.request.out.find("list *.*: 1 name: ROUND.DAT\n"), std::string::npos) << run.request.out;
}

// Although the fault fires only once, the fetch does not recover: an announced length beyond the
// buffer ends the request, where other faults are met with another attempt.
TEST_F(SimEnds, ABlockAnnouncedTooLongFailsTheRequestAndBothSay) {
  write_file(drive_ + "/DATA.BIN", "data");
  // Block 2 is the file reply. The serving end gets no acknowledgement for it, and --give-up
  // limits how long it keeps trying.
  const Run run = this->run({"--once", "--give-up", "2", "--fault", "too-long,block=2"}, {"fetch DATA.BIN"});
  EXPECT_EQ(run.request.exit_code, sim::EXIT_FAILED);
  EXPECT_EQ(run.serve.exit_code, sim::EXIT_FAILED);
  // Searching backwards from position 0 tests the start of the text only; the reason that follows
  // is left open.
  EXPECT_EQ(run.request.out.rfind("fetch DATA.BIN: failed: ", 0), 0u) << run.request.out;
  EXPECT_EQ(run.serve.out.rfind("fetch DATA.BIN: failed: ", 0), 0u) << run.serve.out;
  // The failure came before any data, so no local file may exist.
  EXPECT_EQ(mtime_of(local_ + "/DATA.BIN"), -1);
}

// A fault of the serving end in a fetch. Its blocks, as the server counts
// them: 1 the request, 2 the file reply, 3 and on the data, then the final
// status.
struct FaultCase {
  // The text serves three times: as the option, as the case's name and as the source of the
  // expected log line.
  const char* fault;
};

void PrintTo(const FaultCase& c, std::ostream* os) { *os << c.fault; }

// SimEnds is already a testing::Test, so only the parameter interface is added; TestWithParam
// would bring in a second Test base.
class SimEndsFault : public SimEnds, public testing::WithParamInterface<FaultCase> {};

TEST_P(SimEndsFault, AFetchRecoversFromTheFaultWithTheSameBytes) {
  // With blocks of 1024 the 3000 bytes go as 1024 + 1024 + 952, which are blocks 3, 4 and 5, and
  // the final status is block 6. The fault cases rely on these numbers, so a change of either size
  // moves their targets.
  const std::string data = filler(3000, 7);
  write_file(drive_ + "/DATA.BIN", data);
  const Run run = this->run({"--once", "--block-size", "1024", "--fault", GetParam().fault}, {"fetch DATA.BIN"});
  EXPECT_EQ(run.request.exit_code, 0) << run.request.log;
  EXPECT_EQ(run.serve.exit_code, 0) << run.serve.log;
  EXPECT_EQ(run.request.out, "fetch DATA.BIN: 3000 bytes\n");
  EXPECT_EQ(read_file(local_ + "/DATA.BIN"), data);
  // Parsed again to describe the fault in the same words as the log.
  sim::FaultSetting fault_setting;
  ASSERT_NO_THROW(sim::parse_fault(GetParam().fault, fault_setting));
  // Without this check the test would also pass if the fault never fired and the fetch simply went
  // through.
  EXPECT_NE(run.serve.log.find("fault " + sim::describe(fault_setting) + " fired"), std::string::npos) << run.serve.log;
}

// One case for each block of the fetch, from the request to the final status. Both stalls last 20
// ticks, below the edge timeout, so the byte goes on after them; the other faults spoil a byte and
// need the block repeated.
INSTANTIATE_TEST_SUITE_P(InEveryPhase, SimEndsFault,
                         testing::Values(FaultCase{"corrupt-byte,block=1,dir=receive,phase=length"},
                                         FaultCase{"bad-sync,block=2"},
                                         FaultCase{"wrong-byte,block=3,phase=data,byte=700"},
                                         FaultCase{"corrupt-byte,block=4,phase=checksum"},
                                         FaultCase{"stall,block=5,phase=data,byte=10,ticks=20"},
                                         FaultCase{"stall,block=6,phase=ack,ticks=20"}));

}  // namespace
