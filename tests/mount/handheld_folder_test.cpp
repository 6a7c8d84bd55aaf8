// The mount's folder against the simulated Corvantix in one process on the
// fake clock: the listing and when it is taken again, the cache, one store
// at the release or sync with the file's date, the names refused, a
// handheld that does not answer, a caller gone in the middle of a fetch,
// and a fetch the cache cannot hold.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <sstream>

#include "mount/handheld_folder.h"
#include "platform/dos/clock.h"
#include "platform/dos/console.h"
#include "platform/port/current_port.h"
#include "tests/support/file_size_limit.h"
#include "tests/transfer/protocol/in_process.h"
#include "tests/support/lines_at_rest.h"

namespace qxtest {
namespace {

constexpr std::uint32_t LIMIT_TICKS = 60;

class MountFolder : public ::testing::Test {
 protected:
  MountFolder() { std::filesystem::create_directory(cache_dir); }
  // gtest calls this before the fixture is destroyed, so the global hooks let go of console, port
  // and clock while those members still exist.
  void TearDown() override {
    dos::console_capture(nullptr);
    port::set_port(nullptr);
    dos::set_clock(nullptr);
  }

  // The folder, with the handheld serving with options and a listing kept
  // for lifetime.
  qx_mount::HandheldFolder& mount(const std::vector<std::string>& options = {},
                                  std::chrono::milliseconds lifetime = std::chrono::hours(1),
                                  const std::string& handheld_folder = "") {
    attach(run.serve(options));
    qx_mount::FolderSettings settings;
    settings.handheld_folder = handheld_folder;
    settings.listing_lifetime = lifetime;
    settings.cache_dir = cache_dir;
    settings.tell_failure = [this](const std::string& line) { failures.push_back(line); };
    folder = std::make_unique<qx_mount::HandheldFolder>(settings, link);
    return *folder;
  }
  void attach(port::Port& port) {
    dos::set_clock(&run.clock);
    port::set_port(&port);
    dos::console_capture(&console);
    test_support::lines_at_rest();
  }
  // The cached copy of a handheld file: named by the name's bytes in hex
  // digits.
  std::string cached(const std::string& handheld) const {
    std::string path = cache_dir + "/";
    for (const char ch : handheld) {
      char digits[3];
      std::snprintf(digits, sizeof digits, "%02X", static_cast<unsigned char>(ch));
      path += digits;
    }
    return path;
  }
  std::vector<std::string> names() {
    std::vector<std::string> shown;
    EXPECT_EQ(folder->names(shown), 0);
    return shown;
  }
  // Writes content into a file opened (or created) as fd.
  void write_into(int fd, const std::string& content) {
    EXPECT_EQ(::pwrite(fd, content.data(), content.size(), 0), static_cast<ssize_t>(content.size()));
    folder->written(fd);
  }
  // Writes content and closes the file as a program that syncs first does:
  // the sync's result.
  int write_and_close(int fd, const std::string& content) {
    write_into(fd, content);
    const int synced = folder->sync(fd);
    folder->release(fd);
    return synced;
  }
  // The stores the handheld was asked for since it last told.
  std::size_t stores() {
    const std::string told = run.simulator->take_output();
    std::size_t count = 0;
    std::istringstream lines(told);
    for (std::string line; std::getline(lines, line);) count += line.rfind("store ", 0) == 0 ? 1 : 0;
    return count;
  }
  // Whether the caller of the call in progress is gone: after looks_left
  // looks, when that is set, or once some of the handheld file
  // gone_once_arrived reached its cached copy.
  bool caller_gone() {
    if (!gone_once_arrived.empty()) {
      struct stat facts {};
      return ::stat(cached(gone_once_arrived).c_str(), &facts) == 0 && facts.st_size > 0;
    }
    if (looks_left > 0) --looks_left;
    return looks_left == 0;
  }

  InProcess run;
  std::string cache_dir = run.scratch / "cache";
  long looks_left = -1;
  std::string gone_once_arrived;
  qx_mount::HandheldLink link{LIMIT_TICKS, [this] { return caller_gone(); }};
  std::unique_ptr<qx_mount::HandheldFolder> folder;
  std::vector<std::string> failures;
  std::string console;
};

TEST_F(MountFolder, ListsTheHandheldsNames) {
  write_file(run.handheld("B.DAT"), "b");
  write_file(run.handheld("A.TXT"), "a");
  mount();
  // The files were made as B, A; the names are expected sorted.
  EXPECT_EQ(names(), (std::vector<std::string>{"A.TXT", "B.DAT"}));
  EXPECT_EQ(console, "");
}

TEST_F(MountFolder, ShowsAndWritesTheHandheldFolderItWasGiven) {
  std::filesystem::create_directory(run.handheld("DOCS"));
  write_file(run.handheld("TOP.TXT"), "top");
  write_file(run.handheld("DOCS/IN.TXT"), "in docs");
  mount({}, std::chrono::hours(1), "A:\\DOCS");
  EXPECT_EQ(names(), (std::vector<std::string>{"IN.TXT"}));
  struct stat facts {};
  ASSERT_EQ(folder->attributes("IN.TXT", facts), 0);
  EXPECT_EQ(read_file(cached("IN.TXT")), "in docs");
  int fd = -1;
  ASSERT_EQ(folder->create("OUT.TXT", fd), 0);
  EXPECT_EQ(write_and_close(fd, "out"), 0);
  EXPECT_EQ(read_file(run.handheld("DOCS/OUT.TXT")), "out");
  EXPECT_FALSE(file_exists(run.handheld("OUT.TXT")));
}

TEST_F(MountFolder, AFolderTheHandheldLacksGivesNoSuchFile) {
  mount({}, std::chrono::hours(1), "A:\\NONE");
  std::vector<std::string> shown;
  // The missing folder shows only at the first listing; mount() itself does not report it.
  EXPECT_EQ(folder->names(shown), -ENOENT);
}

TEST_F(MountFolder, TheFirstLookFetchesTheFileWithItsSizeAndDate) {
  write_file(run.handheld("DATA.BIN"), filler(700, 3));
  set_file_time(run.handheld("DATA.BIN"), 2003, 4, 5, 6, 7, 8);
  mount();
  struct stat facts {};
  ASSERT_EQ(folder->attributes("DATA.BIN", facts), 0);
  EXPECT_EQ(facts.st_size, 700);
  EXPECT_TRUE(S_ISREG(facts.st_mode));
  EXPECT_EQ(dos_time_of(cached("DATA.BIN")), "2003-04-05 06:07:08");
  EXPECT_EQ(read_file(cached("DATA.BIN")), read_file(run.handheld("DATA.BIN")));
  // Later looks come from the cache: a change on the handheld is not fetched.
  write_file(run.handheld("DATA.BIN"), "changed");
  ASSERT_EQ(folder->attributes("data.bin", facts), 0);
  EXPECT_EQ(facts.st_size, 700);
  EXPECT_EQ(folder->attributes("NONE.TXT", facts), -ENOENT);
}

TEST_F(MountFolder, TheListingIsKeptForItsLifetimeAndTakenAgainAfterAWrite) {
  write_file(run.handheld("OLD.TXT"), "o");
  mount();
  EXPECT_EQ(names(), (std::vector<std::string>{"OLD.TXT"}));
  write_file(run.handheld("OTHER.TXT"), "x");
  EXPECT_EQ(names(), (std::vector<std::string>{"OLD.TXT"})) << "kept";
  int fd = -1;
  ASSERT_EQ(folder->create("new.txt", fd), 0);
  EXPECT_EQ(write_and_close(fd, "fresh"), 0);
  // The hour is not over, so it is the store that ended the kept listing. OTHER.TXT therefore
  // appears too, and new.txt is listed in upper case.
  EXPECT_EQ(names(), (std::vector<std::string>{"NEW.TXT", "OLD.TXT", "OTHER.TXT"})) << "taken again";
}

TEST_F(MountFolder, AListingWithNoLifetimeIsTakenEveryTime) {
  mount({}, std::chrono::milliseconds(0));
  // An empty handheld is a success with no names, not an error.
  EXPECT_EQ(names(), std::vector<std::string>{});
  write_file(run.handheld("LATE.TXT"), "x");
  EXPECT_EQ(names(), (std::vector<std::string>{"LATE.TXT"}));
}

TEST_F(MountFolder, ACreatedFileIsStoredWholeOnSyncWithItsDate) {
  mount();
  int fd = -1;
  ASSERT_EQ(folder->create("NOTE.TXT", fd), 0);
  const std::string content = filler(2000, 9);
  ASSERT_EQ(::pwrite(fd, content.data(), content.size(), 0), 2000);
  folder->written(fd);
  const timespec times[2] = {{1'000'000'000, 0}, {1'000'000'000, 0}};  // 2001-09-09, UTC
  ASSERT_EQ(::futimens(fd, times), 0);
  EXPECT_EQ(folder->sync(fd), 0);
  EXPECT_EQ(folder->sync(fd), 0) << "nothing new to store";
  folder->release(fd);
  EXPECT_EQ(stores(), 1u);
  EXPECT_EQ(read_file(run.handheld("NOTE.TXT")), content);
  EXPECT_EQ(dos_time_of(run.handheld("NOTE.TXT")), dos_time_of(cached("NOTE.TXT")));
  EXPECT_TRUE(failures.empty());
}

// cp sets the times of the file it writes by name, before it closes it,
// and the listing taken meanwhile does not yet hold the new file.
TEST_F(MountFolder, ANewFileChangedByNameWhileOpenIsStoredAtItsReleaseWithThatDate) {
  mount({"--verbose"}, std::chrono::milliseconds(0));
  int fd = -1;
  ASSERT_EQ(folder->create("COPY.TXT", fd), 0);
  ASSERT_EQ(::pwrite(fd, "copied", 6, 0), 6);
  folder->written(fd);
  const timespec times[2] = {{1'300'000'000, 0}, {1'300'000'000, 0}};
  EXPECT_EQ(folder->change_closed("COPY.TXT", [&times](const std::string& cache_path) {
    return ::utimensat(AT_FDCWD, cache_path.c_str(), times, 0) == 0 ? 0 : -errno;
  }), 0);
  EXPECT_FALSE(file_exists(run.handheld("COPY.TXT"))) << "not stored before its release";
  folder->release(fd);
  EXPECT_EQ(read_file(run.handheld("COPY.TXT")), "copied");
  EXPECT_EQ(dos_time_of(run.handheld("COPY.TXT")), dos_time_of(cached("COPY.TXT")));
}

TEST_F(MountFolder, AFileOpenedToBeReplacedOverwritesTheHandheldsFile) {
  write_file(run.handheld("SAME.TXT"), "the old content");
  mount();
  int fd = -1;
  // Without the truncation the shorter text would leave the old tail behind: "new old content".
  ASSERT_EQ(folder->open("SAME.TXT", O_WRONLY | O_TRUNC, fd), 0);
  EXPECT_EQ(write_and_close(fd, "new"), 0);
  EXPECT_EQ(read_file(run.handheld("SAME.TXT")), "new");
}

TEST_F(MountFolder, AFileOnlyReadIsNeverStored) {
  write_file(run.handheld("READ.TXT"), "r");
  mount({"--verbose"});
  int fd = -1;
  ASSERT_EQ(folder->open("READ.TXT", O_RDONLY, fd), 0);
  const std::string told_before = run.simulator->errors();
  EXPECT_EQ(folder->sync(fd), 0);
  folder->release(fd);
  EXPECT_EQ(run.simulator->errors(), told_before) << "no exchange";
}

TEST_F(MountFolder, NamesTheHandheldCannotHoldAreRefusedAtCreate) {
  mount();
  // In turn: nine characters before the dot, a four-letter extension, a space, and two names with
  // characters outside ASCII.
  for (const char* name : {"LONGNAME1.TXT", "A.TEXT", "A B.TXT", "\xE2\x82\xAC.TXT", "caf\xC3\xA9.txt"}) {
    int fd = -1;
    EXPECT_EQ(folder->create(name, fd), -EINVAL) << name;
  }
  // The refusal must leave no empty cache file behind.
  EXPECT_TRUE(std::filesystem::is_empty(cache_dir));
}

// A name is another case of a listed name or its own: an accented letter
// never stands for the plain one.
TEST_F(MountFolder, ANameIsFoundInAnyCaseButNeverByItsAccentsFoldedAway) {
  write_file(run.handheld("AB.TXT"), "plain");
  mount();
  struct stat facts {};
  EXPECT_EQ(folder->attributes("ab.txt", facts), 0);
  for (const char* name : {"\xC3\x84" "B.TXT", "\xC3\xA4" "b.txt"}) {  // Ä and ä
    EXPECT_EQ(folder->attributes(name, facts), -ENOENT) << name;
    int fd = -1;
    EXPECT_EQ(folder->open(name, O_RDONLY, fd), -ENOENT) << name;
    EXPECT_EQ(folder->open(name, O_WRONLY | O_TRUNC, fd), -ENOENT) << name;
    EXPECT_EQ(folder->create(name, fd), -EINVAL) << name;
  }
  EXPECT_EQ(stores(), 0u);
  EXPECT_EQ(read_file(run.handheld("AB.TXT")), "plain");
}

// The sync tells whether the file was stored; one that was not is tried
// again at the release.
TEST_F(MountFolder, AStoreTheHandheldRefusesAtTheEndIsNoSpaceAndIsTriedAgainAtTheRelease) {
  mount({"--refuse-store"});
  int fd = -1;
  ASSERT_EQ(folder->create("FULL.TXT", fd), 0);
  EXPECT_EQ(write_and_close(fd, "data"), -ENOSPC);
  EXPECT_FALSE(file_exists(run.handheld("FULL.TXT")));
  EXPECT_EQ(failures.size(), 2u);
  EXPECT_EQ(stores(), 2u);
}

// A shell's "> FILE" opens with truncation, hands the descriptor on and
// closes its own before anything is written: the handheld's file stays
// whole until the one store at the release.
TEST_F(MountFolder, AFileIsStoredOnceAtItsReleaseAndATruncatingOpenStoresNothingFirst) {
  write_file(run.handheld("SAME.TXT"), "the old content");
  mount();
  int fd = -1;
  ASSERT_EQ(folder->open("SAME.TXT", O_WRONLY | O_TRUNC, fd), 0);
  EXPECT_EQ(read_file(run.handheld("SAME.TXT")), "the old content");
  write_into(fd, "new");
  EXPECT_EQ(read_file(run.handheld("SAME.TXT")), "the old content");
  folder->release(fd);
  EXPECT_EQ(read_file(run.handheld("SAME.TXT")), "new");
  EXPECT_EQ(stores(), 1u);

  ASSERT_EQ(folder->create("EMPTY.TXT", fd), 0);
  folder->release(fd);
  EXPECT_EQ(read_file(run.handheld("EMPTY.TXT")), "") << "a new empty file is stored too";
  EXPECT_EQ(stores(), 1u);
}

TEST_F(MountFolder, AChangeByNameIsStoredOnlyWhenItChangesTheSizeOrDate) {
  write_file(run.handheld("DATED.TXT"), "dated");
  set_file_time(run.handheld("DATED.TXT"), 2004, 5, 6, 7, 8, 10);
  mount({}, std::chrono::hours(1));
  struct stat facts {};
  ASSERT_EQ(folder->attributes("DATED.TXT", facts), 0);
  stores();
  const auto set_times = [](const timespec& modified) {
    return [modified](const std::string& cache_path) {
      const timespec times[2] = {modified, modified};
      return ::utimensat(AT_FDCWD, cache_path.c_str(), times, 0) == 0 ? 0 : -errno;
    };
  };
  EXPECT_EQ(folder->change_closed("DATED.TXT", set_times(facts.st_mtim)), 0);
  EXPECT_EQ(stores(), 0u) << "the same date";
  EXPECT_EQ(folder->change_closed("DATED.TXT", set_times({1'300'000'000, 0})), 0);
  EXPECT_EQ(stores(), 1u);
  EXPECT_EQ(dos_time_of(run.handheld("DATED.TXT")), dos_time_of(cached("DATED.TXT")));
}

// A fetch the mount ends in the file's data, for its caller is gone or the
// cache cannot take the next block: it ends between two blocks, the
// handheld is given the rest of its file's blocks and a refusal, and the
// next call works at once. The handheld keeps its own patience (30 s,
// beyond the limit): only a link left in step serves the next call.
TEST_F(MountFolder, AFetchEndedInItsDataLeavesTheLinkInStepWithARefusal) {
  struct Case {
    const char* cause;
    long file_size_limit;
    int error;
  };
  for (const Case& ended : {Case{"the caller gone", -1, -EINTR}, Case{"the cache full", 2048, -EFBIG}}) {
    SCOPED_TRACE(ended.cause);
    write_file(run.handheld("BIG.BIN"), filler(6000, 4));
    write_file(run.handheld("ONE.TXT"), "one");
    write_file(run.handheld("TWO.TXT"), "two");
    mount({"--block-size", "1024"});
    EXPECT_EQ(names(), (std::vector<std::string>{"BIG.BIN", "ONE.TXT", "TWO.TXT"}));
    struct stat facts {};
    const std::uint32_t in_step_start = dos::read_ticks();
    ASSERT_EQ(folder->attributes("TWO.TXT", facts), 0);
    const std::uint32_t in_step_ticks = dos::read_ticks() - in_step_start;
    run.simulator->take_output();
    if (ended.file_size_limit < 0) gone_once_arrived = "BIG.BIN";
    {
      const test_support::FileSizeLimit limit(ended.file_size_limit);
      EXPECT_EQ(folder->attributes("BIG.BIN", facts), ended.error);
    }
    gone_once_arrived.clear();
    EXPECT_FALSE(file_exists(cached("BIG.BIN"))) << "nothing of it left in the cache";
    EXPECT_EQ(failures.size(), 1u);

    folder->catch_up();  // as the mount's own thread does at once
    EXPECT_EQ(run.simulator->take_output(), "fetch BIG.BIN: 6000 bytes sent, not stored (status 0x10)\n")
        << "every block taken whole, and a refusal";
    const std::uint32_t before = dos::read_ticks();
    ASSERT_EQ(folder->attributes("ONE.TXT", facts), 0);
    EXPECT_LE(dos::read_ticks() - before, in_step_ticks) << "as quick as on a link never left behind";
    EXPECT_EQ(read_file(cached("ONE.TXT")), "one");
    ASSERT_EQ(folder->attributes("BIG.BIN", facts), 0);
    EXPECT_EQ(read_file(cached("BIG.BIN")), read_file(run.handheld("BIG.BIN")));
    EXPECT_EQ(failures.size(), 1u) << "no call failed after it";
    failures.clear();
    std::filesystem::remove(cached("BIG.BIN"));
    std::filesystem::remove(cached("ONE.TXT"));
    std::filesystem::remove(cached("TWO.TXT"));
  }
}

// Without the mount's own thread, the next call takes the rest first.
TEST_F(MountFolder, TheNextCallBringsALinkLeftBehindBackInStepFirst) {
  write_file(run.handheld("BIG.BIN"), filler(6000, 4));
  mount({"--block-size", "1024"}, std::chrono::milliseconds(0));
  EXPECT_EQ(names(), std::vector<std::string>{"BIG.BIN"});
  gone_once_arrived = "BIG.BIN";
  struct stat facts {};
  EXPECT_EQ(folder->attributes("BIG.BIN", facts), -EINTR);
  gone_once_arrived.clear();
  run.simulator->take_output();
  EXPECT_EQ(names(), std::vector<std::string>{"BIG.BIN"});
  EXPECT_EQ(run.simulator->take_output(),
            "fetch BIG.BIN: 6000 bytes sent, not stored (status 0x10)\nlist *.*: 1 name: BIG.BIN\n");
}

TEST_F(MountFolder, ACallerGoneBeforeItsTurnGetsEintrWithoutAnExchange) {
  mount({"--verbose"});
  looks_left = 1;
  std::vector<std::string> shown;
  const std::string told_before = run.simulator->errors();
  EXPECT_EQ(folder->names(shown), -EINTR);
  EXPECT_EQ(run.simulator->errors(), told_before) << "no exchange";
}

// A handheld may announce 4 GiB and send on: the fetch ends as soon as the
// announced size cannot be held, and the rest is taken for no longer than
// the limit; the handheld gives the file up by itself.
TEST_F(MountFolder, AFetchTheCacheCannotHoldEndsAtOnceWithThatErrorAndLeavesNothing) {
  write_file(run.handheld("HUGE.BIN"), "small here");
  mount({"--endless-fetch", "--give-up", "1"}, std::chrono::milliseconds(0));
  {
    const test_support::FileSizeLimit limit(64 * 1024);
    struct stat facts {};
    EXPECT_EQ(folder->attributes("HUGE.BIN", facts), -EFBIG);
  }
  EXPECT_FALSE(file_exists(cached("HUGE.BIN")));
  EXPECT_EQ(names(), std::vector<std::string>{"HUGE.BIN"}) << "the next call starts afresh";
}

// The mount stays usable: once the handheld answers again, so does it.
TEST_F(MountFolder, AHandheldThatDoesNotAnswerGivesEioAndTheFolderWorksAgainLater) {
  write_file(run.handheld("BACK.TXT"), "b");
  // With no lifetime, a kept listing cannot hide the silent line or the recovery.
  mount({}, std::chrono::milliseconds(0));
  SilentLine silent;
  port::set_port(&silent);
  std::vector<std::string> shown;
  EXPECT_EQ(folder->names(shown), -EIO);
  struct stat facts {};
  // -EIO and not -ENOENT: without an answer, nothing is known about whether the file exists.
  EXPECT_EQ(folder->attributes("BACK.TXT", facts), -EIO);
  EXPECT_EQ(failures.size(), 2u) << "one line per failure";
  // Also ends the global pointer to silent, a local that is gone before TearDown runs.
  port::set_port(run.simulator.get());
  EXPECT_EQ(names(), (std::vector<std::string>{"BACK.TXT"}));
  EXPECT_EQ(folder->attributes("BACK.TXT", facts), 0);
  EXPECT_EQ(console, "");
}

}  // namespace
}  // namespace qxtest
