// qx-mount as a program: a real FUSE mount of the folder that corvantix-sim
// serves, over a virtual cable, used with ls, cat, cmp, cp, tar, rm and mv;
// a caller interrupted, two mounts on one cable, and what it refuses at
// start. A real-cable byte costs about a millisecond, so the files are
// small. A file is stored at its last close, which the kernel makes after
// close() returned: its arrival is waited for.
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <memory>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "tests/support/child_process.h"
#include "tests/support/files.h"
#include "tests/support/patience.h"
#include "tests/support/scratch_dir.h"
#include "tests/transfer/protocol/handheld_folders.h"

namespace {

using test_support::Process;
using test_support::read_file;
using test_support::seconds;
using test_support::write_file;

const std::string SIM = std::string(QX_BIN_DIR) + "/corvantix-sim";
const std::string QX_MOUNT = std::string(QX_BIN_DIR) + "/qx-mount";
constexpr auto RUN_LIMIT = test_support::PATIENCE;
const std::string PATIENT_LIMIT = std::to_string(RUN_LIMIT.count());
// Long enough for a handheld that is there to answer on a loaded machine.
const std::string SHORT_LIMIT = "5";

// The result of a finished program. The exit code is -1 when it did not end within RUN_LIMIT;
// output and errors then hold what had come so far.
struct Ran {
  int exit_code;
  std::string output;
  std::string errors;
};

using test_support::mounted_at;

// The processes whose command line names the mount point.
std::vector<std::string> processes_naming(const std::string& mountpoint) {
  std::vector<std::string> found;
  for (const auto& entry : std::filesystem::directory_iterator("/proc")) {
    const std::string pid = entry.path().filename();
    // Only the numeric entries of /proc are processes; others, such as /proc/meminfo, are passed
    // over.
    if (pid.find_first_not_of("0123456789") != std::string::npos) continue;
    std::string command = read_file(entry.path() / "cmdline");
    // The kernel ends each argument in cmdline with a NUL byte. Blanks make the line readable in a
    // failure message.
    for (char& ch : command) {
      if (ch == '\0') ch = ' ';
    }
    // Both paths must occur: an ls or fusermount3 on the mount point names only the mount point,
    // and a qx-mount of another test names another folder.
    if (command.find(mountpoint) != std::string::npos && command.find(QX_MOUNT) != std::string::npos) {
      found.push_back(pid + ": " + command);
    }
  }
  return found;
}

test_support::ProcessOptions program(const std::vector<std::string>& argv) {
  test_support::ProcessOptions options;
  options.argv = argv;
  return options;
}

template <typename Condition>
bool eventually(Condition condition) {
  const auto deadline = std::chrono::steady_clock::now() + RUN_LIMIT;
  while (std::chrono::steady_clock::now() < deadline) {
    if (condition()) return true;
    std::this_thread::yield();
  }
  // One last look, so that a condition that came true just before the deadline still counts.
  return condition();
}

class MountCable : public testing::Test {
 protected:
  MountCable() {
    scratch_.dir("drive");
    scratch_.dir("mnt");
    scratch_.dir("cache");
    scratch_.dir("pc");
  }
  // A user who may not open /dev/fuse (mode 0600 in some containers) can
  // mount nothing: said at once, not after every mount's patience.
  void SetUp() override {
    ASSERT_EQ(::access("/dev/fuse", R_OK | W_OK), 0) << "/dev/fuse is missing or not for this user: no FUSE mount";
  }
  void TearDown() override {
    if (mounted_at(mnt_)) run({"/usr/bin/fusermount3", "-u", mnt_});
    if (mount_) mount_->wait(RUN_LIMIT);
    if (sim_) sim_->stop();
  }

  void start_simulator(const std::vector<std::string>& options = {}) {
    std::vector<std::string> argv = {SIM, "serve", drive_, "--cable", cable_};
    argv.insert(argv.end(), options.begin(), options.end());
    sim_ = std::make_unique<Process>(program(argv));
  }
  std::vector<std::string> mount_command(bool foreground, const std::vector<std::string>& more = {}) const {
    std::vector<std::string> argv = {QX_MOUNT, "--connection-limit=" + connection_limit_, "--listing-timeout=0"};
    if (foreground) argv.push_back("-f");
    argv.insert(argv.end(), more.begin(), more.end());
    argv.push_back(mnt_);
    return argv;
  }
  test_support::ProcessOptions mount_options(bool foreground, const std::vector<std::string>& more = {}) const {
    test_support::ProcessOptions options = program(mount_command(foreground, more));
    options.environment = {{"QX_PORT", "cable:" + cable_}, {"XDG_CACHE_HOME", cache_}};
    return options;
  }
  // qx-mount in the foreground, as a child of the test. Its connection limit
  // is the patience of a loaded machine, since a call counts its wait behind
  // another's exchange too; a test of what the limit does sets it short.
  void start_mount(const std::string& connection_limit = PATIENT_LIMIT) {
    connection_limit_ = connection_limit;
    mount_ = std::make_unique<Process>(mount_options(true));
    ASSERT_TRUE(eventually([this] { return mounted_at(mnt_); })) << mount_->errors();
  }
  // qx-mount in the background: how its start ended.
  Ran start_in_background(const std::vector<std::string>& more = {}) const {
    Process launcher(mount_options(false, more));
    launcher.close_input();
    if (!launcher.wait(RUN_LIMIT)) return {-1, launcher.output(), launcher.errors()};
    return {launcher.exit_code(), launcher.output(), launcher.errors()};
  }
  Ran run(const std::vector<std::string>& argv) const {
    Process process(program(argv));
    process.close_input();
    if (!process.wait(RUN_LIMIT)) return {-1, process.output(), process.errors()};
    return {process.exit_code(), process.output(), process.errors()};
  }
  std::string mnt(const std::string& name) const { return mnt_ + "/" + name; }
  std::string drive(const std::string& name) const { return drive_ + "/" + name; }
  // ls -l without the total, with dates to the second.
  std::string long_listing(const std::string& folder) const {
    const Ran listed = run({"/usr/bin/ls", "-l", "--time-style=+%Y-%m-%d %H:%M:%S", folder});
    EXPECT_EQ(listed.exit_code, 0) << listed.errors;
    return listed.output.substr(listed.output.find('\n') + 1);
  }

  test_support::ScratchDir scratch_;
  const std::string drive_ = scratch_ / "drive";
  const std::string mnt_ = scratch_ / "mnt";
  const std::string cache_ = scratch_ / "cache";
  const std::string pc_ = scratch_ / "pc";
  const std::string cable_ = scratch_ / "cable";
  std::unique_ptr<Process> sim_;
  std::unique_ptr<Process> mount_;
  std::string connection_limit_ = PATIENT_LIMIT;
};

TEST_F(MountCable, ShowsTheHandheldsNamesSizesAndDatesAndReadsEveryFileAsItIs) {
  write_file(drive("README.TXT"), "Read me first.\n");
  write_file(drive("DATA.BIN"), test_support::filler(300, 2));
  write_file(drive("EMPTY.DAT"), "");
  // Set after the writing, which would change the dates again. The seconds are even because DOS
  // time counts in steps of two.
  qxtest::set_file_time(drive("README.TXT"), 1994, 3, 14, 15, 9, 26);
  qxtest::set_file_time(drive("DATA.BIN"), 2020, 1, 2, 3, 4, 6);
  qxtest::set_file_time(drive("EMPTY.DAT"), 2001, 9, 9, 1, 46, 40);
  start_simulator();
  start_mount();

  const Ran names = run({"/usr/bin/ls", mnt_});
  EXPECT_EQ(names.exit_code, 0) << names.errors;
  EXPECT_EQ(names.output, "DATA.BIN\nEMPTY.DAT\nREADME.TXT\n");
  // This compares the mode, link count, owner and group too, not only sizes, dates and names.
  EXPECT_EQ(long_listing(mnt_), long_listing(drive_));
  for (const std::string name : {"README.TXT", "DATA.BIN", "EMPTY.DAT"}) {
    const Ran shown = run({"/usr/bin/cat", mnt(name)});
    EXPECT_EQ(shown.exit_code, 0) << shown.errors;
    EXPECT_EQ(shown.output, read_file(drive(name))) << name;
    const Ran compared = run({"/usr/bin/cmp", mnt(name), drive(name)});
    EXPECT_EQ(compared.exit_code, 0) << name << ": " << compared.output;
  }
}

// Two readers at once: each first look fetches over the one link, in turn.
TEST_F(MountCable, ReadersAtTheSameTimeTakeTheirTurnsOnTheLink) {
  write_file(drive("ONE.TXT"), test_support::filler(150, 1));
  write_file(drive("TWO.TXT"), test_support::filler(150, 2));
  start_simulator();
  start_mount();
  // Both are started before either is awaited, so that the second can ask while the first is still
  // being served.
  Process one(program({"/usr/bin/cat", mnt("ONE.TXT")}));
  Process two(program({"/usr/bin/cat", mnt("TWO.TXT")}));
  one.close_input();
  two.close_input();
  ASSERT_TRUE(one.wait(RUN_LIMIT));
  ASSERT_TRUE(two.wait(RUN_LIMIT));
  EXPECT_EQ(one.exit_code(), 0) << one.errors();
  EXPECT_EQ(two.exit_code(), 0) << two.errors();
  EXPECT_EQ(one.output(), read_file(drive("ONE.TXT")));
  EXPECT_EQ(two.output(), read_file(drive("TWO.TXT")));
}

TEST_F(MountCable, ACopyIntoTheMountArrivesWholeWithItsDateAndOverwritesAnExistingFile) {
  write_file(drive("OLD.TXT"), "the handheld's version");
  write_file(pc_ + "/new.txt", test_support::filler(200, 5));
  write_file(pc_ + "/replace.txt", "the PC's version");
  qxtest::set_file_time(pc_ + "/new.txt", 2011, 11, 11, 11, 11, 10);
  start_simulator();
  start_mount();

  const Ran copied = run({"/usr/bin/cp", "--preserve=timestamps", pc_ + "/new.txt", mnt("NEW.TXT")});
  EXPECT_EQ(copied.exit_code, 0) << copied.errors;
  EXPECT_TRUE(eventually([this] { return qxtest::dos_time_of(drive("NEW.TXT")) == "2011-11-11 11:11:10"; }));
  EXPECT_EQ(read_file(drive("NEW.TXT")), read_file(pc_ + "/new.txt"));

  const Ran overwritten = run({"/usr/bin/cp", pc_ + "/replace.txt", mnt("OLD.TXT")});
  EXPECT_EQ(overwritten.exit_code, 0) << overwritten.errors;
  EXPECT_TRUE(eventually([this] { return read_file(drive("OLD.TXT")) == "the PC's version"; }));
  EXPECT_EQ(run({"/usr/bin/cat", mnt("OLD.TXT")}).output, "the PC's version");
  EXPECT_EQ(run({"/usr/bin/ls", mnt_}).output, "NEW.TXT\nOLD.TXT\n");
}

TEST_F(MountCable, WhatTheProtocolCannotDoFailsAndChangesNothingAndBadNamesAreRefused) {
  write_file(drive("KEEP.TXT"), "kept");
  start_simulator();
  start_mount();
  struct Case {
    std::vector<std::string> argv;
    const char* error;
  };
  // The texts belong to EPERM and EINVAL. The kind of error matters for mv: on EXDEV it would copy
  // and delete instead of giving up. The last name is refused for its form, having blanks and more
  // than eight characters before the dot.
  const std::vector<Case> cases = {
      {{"/usr/bin/rm", mnt("KEEP.TXT")}, "Operation not permitted"},
      {{"/usr/bin/mv", mnt("KEEP.TXT"), mnt("MOVED.TXT")}, "Operation not permitted"},
      {{"/usr/bin/mkdir", mnt("SUB")}, "Operation not permitted"},
      {{"/usr/bin/chmod", "600", mnt("KEEP.TXT")}, "Operation not permitted"},
      {{"/usr/bin/touch", mnt("much too long.txt")}, "Invalid argument"},
  };
  for (const Case& each : cases) {
    const Ran refused = run(each.argv);
    EXPECT_NE(refused.exit_code, 0) << each.argv[0];
    EXPECT_NE(refused.errors.find(each.error), std::string::npos) << each.argv[0] << ": " << refused.errors;
  }
  // The whole list is compared, so a SUB or MOVED.TXT left behind would show as well as a lost
  // KEEP.TXT.
  EXPECT_EQ(test_support::names_in(drive_), std::vector<std::string>{"KEEP.TXT"});
  EXPECT_EQ(read_file(drive("KEEP.TXT")), "kept");
}

TEST_F(MountCable, AStoppedHandheldGivesEioAndTheMountWorksAgainWhenItIsBack) {
  write_file(drive("BACK.TXT"), "b");
  start_simulator();
  start_mount(SHORT_LIMIT);
  EXPECT_EQ(run({"/usr/bin/ls", mnt_}).output, "BACK.TXT\n");
  sim_->stop();
  const Ran failed = run({"/usr/bin/ls", mnt_});
  EXPECT_NE(failed.exit_code, 0);
  EXPECT_NE(failed.errors.find("Input/output error"), std::string::npos) << failed.errors;
  EXPECT_NE(mount_->errors().find("qx-mount: "), std::string::npos) << "the foreground tells the failure";
  start_simulator();
  const Ran again = run({"/usr/bin/ls", mnt_});
  EXPECT_EQ(again.exit_code, 0) << again.errors;
  EXPECT_EQ(again.output, "BACK.TXT\n");
}

// A handheld that answers each edge 0.3 s late, inside the edge timeout, so
// that a byte takes seconds: the connection limit bounds the listing's
// exchange as a whole, its limit and its few bytes at the slowest working
// pace, where each edge alone would keep it going for minutes.
TEST_F(MountCable, AHandheldAnsweringEachEdgeLateGivesEioWithinTheConnectionLimit) {
  write_file(drive("A.TXT"), "a");
  write_file(drive("B.TXT"), "b");
  start_simulator({"--edge-delay", "300"});
  start_mount("4");
  const auto start = std::chrono::steady_clock::now();
  const Ran failed = run({"/usr/bin/ls", mnt_});
  const auto took = std::chrono::steady_clock::now() - start;
  EXPECT_NE(failed.exit_code, 0) << failed.output;
  EXPECT_NE(failed.errors.find("Input/output error"), std::string::npos) << failed.errors;
  EXPECT_GE(took, std::chrono::milliseconds(3500)) << "the limit, counted in whole ticks";
  EXPECT_LT(took, std::chrono::seconds(20)) << "a listing at the handheld's pace takes minutes";
}

// Both ways to end: fusermount3 -u for the program gone to the background,
// SIGTERM for the one in the foreground.
TEST_F(MountCable, UnmountingLeavesNoProcessAndNoCache) {
  write_file(drive("A.TXT"), "a");
  start_simulator();
  for (const bool foreground : {false, true}) {
    SCOPED_TRACE(foreground ? "foreground, SIGTERM" : "background, fusermount3 -u");
    if (foreground) {
      start_mount();
    } else {
      Process launcher(mount_options(false));
      ASSERT_TRUE(launcher.wait(RUN_LIMIT));
      EXPECT_EQ(launcher.exit_code(), 0) << launcher.errors();
      EXPECT_EQ(launcher.errors(), "") << "nothing on a terminal in the background";
      ASSERT_TRUE(mounted_at(mnt_));
    }
    EXPECT_EQ(run({"/usr/bin/cat", mnt("A.TXT")}).output, "a");
    EXPECT_FALSE(std::filesystem::is_empty(cache_)) << "the file was cached";
    if (foreground) {
      mount_->signal(SIGTERM);
      ASSERT_TRUE(mount_->wait(RUN_LIMIT));
      EXPECT_EQ(mount_->exit_code(), 0) << mount_->errors();
    } else {
      EXPECT_EQ(run({"/usr/bin/fusermount3", "-u", mnt_}).exit_code, 0);
    }
    EXPECT_TRUE(eventually([this] { return processes_naming(mnt_).empty(); }))
        << testing::PrintToString(processes_naming(mnt_));
    EXPECT_FALSE(mounted_at(mnt_));
    EXPECT_TRUE(std::filesystem::is_empty(cache_ + "/qx-mount"));
  }
}

// cp -p, cp -a and tar x set the mode and owner they found, which are what
// the mount shows; the data and dates arrive.
TEST_F(MountCable, CopiesThatKeepModesOwnersAndDatesSucceed) {
  write_file(pc_ + "/kept.txt", test_support::filler(120, 6), 0644);
  qxtest::set_file_time(pc_ + "/kept.txt", 2012, 12, 12, 12, 12, 12);
  write_file(pc_ + "/packed.txt", "from the archive", 0644);
  const Ran packed = run({"/usr/bin/tar", "-C", pc_, "-cf", pc_ + "/files.tar", "packed.txt"});
  ASSERT_EQ(packed.exit_code, 0) << packed.errors;
  start_simulator();
  start_mount();

  const Ran kept = run({"/usr/bin/cp", "-p", pc_ + "/kept.txt", mnt("KEPT.TXT")});
  EXPECT_EQ(kept.exit_code, 0) << kept.errors;
  const Ran unpacked = run({"/usr/bin/tar", "-C", mnt_, "-xf", pc_ + "/files.tar"});
  EXPECT_EQ(unpacked.exit_code, 0) << unpacked.errors;
  EXPECT_TRUE(eventually([this] { return qxtest::dos_time_of(drive("KEPT.TXT")) == "2012-12-12 12:12:12"; }));
  EXPECT_EQ(read_file(drive("KEPT.TXT")), read_file(pc_ + "/kept.txt"));
  EXPECT_TRUE(eventually([this] { return read_file(drive("PACKED.TXT")) == "from the archive"; }));

  const Ran statfs = run({"/usr/bin/stat", "-f", "-c", "%l", mnt_});
  EXPECT_EQ(statfs.output, "12\n") << "8.3 names";
}

// The interrupted caller is answered while the handheld still stalls, far
// longer than the test would wait.
TEST_F(MountCable, ACallerInterruptedInTheMiddleOfAFetchEndsAtOnce) {
  write_file(drive("SLOW.BIN"), test_support::filler(2000, 7));
  start_simulator({"--fault", "stall,dir=send,phase=data,byte=1000,ticks=20000", "--give-up", "1"});
  start_mount(SHORT_LIMIT);
  Process reader(program({"/usr/bin/cat", mnt("SLOW.BIN")}));
  reader.close_input();
  ASSERT_TRUE(eventually([this] { return sim_->errors().find("fired") != std::string::npos; })) << sim_->errors();
  reader.signal(SIGINT);
  ASSERT_TRUE(reader.wait(RUN_LIMIT));
  EXPECT_EQ(reader.exit_code(), 128 + SIGINT);
  // The handheld still stalls: the next call fails in its time, and the
  // mount serves on.
  EXPECT_NE(run({"/usr/bin/ls", mnt_}).exit_code, -1) << "not left waiting";
  EXPECT_TRUE(mounted_at(mnt_));
}

// Ctrl-C in a copy out of the mount: the copy ends once the block in
// progress arrived, the handheld is given the rest of the file's blocks and
// a refusal, and the next call works without waiting for the handheld to
// give the file up (its patience is far beyond the test's).
TEST_F(MountCable, ACopyInterruptedInItsDataEndsAndTheNextCallWorks) {
  write_file(drive("BIG.BIN"), test_support::filler(40000, 3));
  write_file(drive("SMALL.TXT"), "small");
  start_simulator({"--block-size", "1024", "--give-up", "3600"});
  start_mount();
  Process reader(program({"/usr/bin/cp", mnt("BIG.BIN"), pc_ + "/BIG.BIN"}));
  reader.close_input();
  ASSERT_TRUE(eventually([this] {
    for (const auto& entry : std::filesystem::recursive_directory_iterator(cache_)) {
      if (entry.is_regular_file() && entry.file_size() > 0) return true;
    }
    return false;
  }));
  reader.signal(SIGINT);
  ASSERT_TRUE(reader.wait(RUN_LIMIT));
  EXPECT_EQ(reader.exit_code(), 128 + SIGINT);
  const Ran next = run({"/usr/bin/cat", mnt("SMALL.TXT")});
  EXPECT_EQ(next.exit_code, 0) << next.errors;
  EXPECT_EQ(next.output, "small");
  EXPECT_NE((sim_->output() + sim_->errors()).find("fetch BIG.BIN: 40000 bytes sent, not stored (status 0x10)"),
            std::string::npos)
      << sim_->output() << sim_->errors();
}

TEST_F(MountCable, ASecondMountInTheBackgroundOnTheSameCableIsRefused) {
  write_file(drive("A.TXT"), "a");
  start_simulator();
  const Ran first = start_in_background();
  ASSERT_EQ(first.exit_code, 0) << first.errors;
  const Ran refused = start_in_background();
  EXPECT_NE(refused.exit_code, 0);
  EXPECT_NE(refused.errors.find("another program"), std::string::npos) << refused.errors;
  EXPECT_EQ(run({"/usr/bin/cat", mnt("A.TXT")}).output, "a") << "the first serves on";
}

TEST_F(MountCable, WhatCannotBeServedIsRefusedAtStartWithOneLine) {
  start_simulator();
  struct Case {
    std::vector<std::string> options;
    int exit_code;
  };
  const std::vector<Case> cases = {
      {{"--folder=A:\\NOPE"}, 1},
      {{"--connection-limit=0"}, 2},
      {{"--connection-limit=-1"}, 2},
      {{"--connection-limit=ten"}, 2},
      {{"--listing-timeout=-1"}, 2},
  };
  for (const Case& each : cases) {
    const Ran refused = start_in_background(each.options);
    EXPECT_EQ(refused.exit_code, each.exit_code) << each.options[0];
    EXPECT_EQ(std::count(refused.errors.begin(), refused.errors.end(), '\n'), 1) << refused.errors;
    EXPECT_FALSE(mounted_at(mnt_));
  }
}

}  // namespace
