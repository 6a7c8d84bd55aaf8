// The mount's folder against the simulated Corvantix in one process on the
// fake clock: the listing and when it is taken again, the cache, stores on
// flush with the file's date, the names refused, and a handheld that does
// not answer.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>

#include "mount/handheld_folder.h"
#include "platform/dos/console.h"
#include "tests/transfer/protocol/in_process.h"
#include "transfer/link/line.h"

namespace qxtest {
namespace {

constexpr std::uint32_t LIMIT_TICKS = 40;

class MountFolder : public ::testing::Test {
 protected:
  MountFolder() { std::filesystem::create_directory(cache_dir); }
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
    qx::delay_ticks(qx::TURNAROUND_TICKS);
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
  // Writes content into a file opened (or created) as fd and closes it the
  // way the kernel does: flush, then release. The flush's result.
  int write_and_close(int fd, const std::string& content) {
    EXPECT_EQ(::pwrite(fd, content.data(), content.size(), 0), static_cast<ssize_t>(content.size()));
    folder->written(fd);
    const int flushed = folder->flush(fd);
    folder->release(fd);
    return flushed;
  }

  InProcess run;
  std::string cache_dir = run.scratch / "cache";
  qx_mount::HandheldLink link{LIMIT_TICKS};
  std::unique_ptr<qx_mount::HandheldFolder> folder;
  std::vector<std::string> failures;
  std::string console;
};

TEST_F(MountFolder, ListsTheHandheldsNames) {
  write_file(run.handheld("B.DAT"), "b");
  write_file(run.handheld("A.TXT"), "a");
  mount();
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
  EXPECT_EQ(names(), (std::vector<std::string>{"NEW.TXT", "OLD.TXT", "OTHER.TXT"})) << "taken again";
}

TEST_F(MountFolder, AListingWithNoLifetimeIsTakenEveryTime) {
  mount({}, std::chrono::milliseconds(0));
  EXPECT_EQ(names(), std::vector<std::string>{});
  write_file(run.handheld("LATE.TXT"), "x");
  EXPECT_EQ(names(), (std::vector<std::string>{"LATE.TXT"}));
}

TEST_F(MountFolder, ACreatedFileIsStoredWholeOnFlushWithItsDate) {
  mount();
  int fd = -1;
  ASSERT_EQ(folder->create("NOTE.TXT", fd), 0);
  const std::string content = filler(2000, 9);
  ASSERT_EQ(::pwrite(fd, content.data(), content.size(), 0), 2000);
  folder->written(fd);
  const timespec times[2] = {{1'000'000'000, 0}, {1'000'000'000, 0}};  // 2001-09-09, UTC
  ASSERT_EQ(::futimens(fd, times), 0);
  EXPECT_EQ(folder->flush(fd), 0);
  EXPECT_EQ(folder->flush(fd), 0) << "nothing new to store";
  folder->release(fd);
  EXPECT_EQ(read_file(run.handheld("NOTE.TXT")), content);
  EXPECT_EQ(dos_time_of(run.handheld("NOTE.TXT")), dos_time_of(cached("NOTE.TXT")));
  EXPECT_TRUE(failures.empty());
}

// cp sets the times of the file it writes by name, before it closes it,
// and the listing taken meanwhile does not yet hold the new file.
TEST_F(MountFolder, ANewFileChangedByNameWhileOpenIsStoredOnItsCloseWithThatDate) {
  mount({"--verbose"}, std::chrono::milliseconds(0));
  int fd = -1;
  ASSERT_EQ(folder->create("COPY.TXT", fd), 0);
  ASSERT_EQ(::pwrite(fd, "copied", 6, 0), 6);
  folder->written(fd);
  const timespec times[2] = {{1'300'000'000, 0}, {1'300'000'000, 0}};
  EXPECT_EQ(folder->change_closed("COPY.TXT", [&times](const std::string& cache_path) {
    return ::utimensat(AT_FDCWD, cache_path.c_str(), times, 0) == 0 ? 0 : -errno;
  }), 0);
  EXPECT_FALSE(file_exists(run.handheld("COPY.TXT"))) << "not stored before its close";
  EXPECT_EQ(folder->flush(fd), 0);
  folder->release(fd);
  EXPECT_EQ(read_file(run.handheld("COPY.TXT")), "copied");
  EXPECT_EQ(dos_time_of(run.handheld("COPY.TXT")), dos_time_of(cached("COPY.TXT")));
}

TEST_F(MountFolder, AFileOpenedToBeReplacedOverwritesTheHandheldsFile) {
  write_file(run.handheld("SAME.TXT"), "the old content");
  mount();
  int fd = -1;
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
  EXPECT_EQ(folder->flush(fd), 0);
  folder->release(fd);
  EXPECT_EQ(run.simulator->errors(), told_before) << "no exchange";
}

TEST_F(MountFolder, NamesTheHandheldCannotHoldAreRefusedAtCreate) {
  mount();
  for (const char* name : {"LONGNAME1.TXT", "A.TEXT", "A B.TXT", "\xE2\x82\xAC.TXT", "caf\xC3\xA9.txt"}) {
    int fd = -1;
    EXPECT_EQ(folder->create(name, fd), -EINVAL) << name;
  }
  EXPECT_TRUE(std::filesystem::is_empty(cache_dir));
}

TEST_F(MountFolder, AStoreTheHandheldRefusesAtTheEndIsNoSpace) {
  mount({"--refuse-store"});
  int fd = -1;
  ASSERT_EQ(folder->create("FULL.TXT", fd), 0);
  EXPECT_EQ(write_and_close(fd, "data"), -ENOSPC);
  EXPECT_FALSE(file_exists(run.handheld("FULL.TXT")));
  EXPECT_EQ(failures.size(), 1u);
}

// The mount stays usable: once the handheld answers again, so does it.
TEST_F(MountFolder, AHandheldThatDoesNotAnswerGivesEioAndTheFolderWorksAgainLater) {
  write_file(run.handheld("BACK.TXT"), "b");
  mount({}, std::chrono::milliseconds(0));
  SilentLine silent;
  port::set_port(&silent);
  std::vector<std::string> shown;
  EXPECT_EQ(folder->names(shown), -EIO);
  struct stat facts {};
  EXPECT_EQ(folder->attributes("BACK.TXT", facts), -EIO);
  EXPECT_EQ(failures.size(), 2u) << "one line per failure";
  port::set_port(run.simulator.get());
  EXPECT_EQ(names(), (std::vector<std::string>{"BACK.TXT"}));
  EXPECT_EQ(folder->attributes("BACK.TXT", facts), 0);
  EXPECT_EQ(console, "");
}

}  // namespace
}  // namespace qxtest
