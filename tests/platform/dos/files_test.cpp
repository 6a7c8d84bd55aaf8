/*
 * Runs the DOS file calls on real files: creating, opening, reading, writing, deleting, and
 * getting and setting the time stamp. Each test works in a scratch directory that is also the
 * current one, so bare DOS names are looked up there, and the outcome is then checked through
 * Linux calls or a directory listing. Process-wide state that a test changes, such as the umask, a
 * signal action or the file size limit, is put back before the test goes on. Calls that could
 * block or end the program run in a child process, whose exit code carries the result.
 */
#include "platform/dos/dos_files.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <csignal>
#include <ctime>
#include <string>
#include <vector>

#include "platform/dos/dos_codes.h"
#include "platform/dos/dos_directory.h"
#include "tests/support/files.h"
#include "tests/support/local_time.h"
#include "tests/support/patience.h"
#include "tests/support/pty_process.h"
#include "tests/support/scratch_dir.h"

namespace {

using test_support::read_file;

// Keeps the order in which read_dos_directory lists the entries. The tests compare whole lists, so
// that order matters as much as the names.
std::vector<std::string> linux_names(const std::string& dir) {
  std::vector<dos::DosEntry> entries;
  EXPECT_EQ(dos::read_dos_directory(dir, entries), 0);
  std::vector<std::string> names;
  for (const dos::DosEntry& entry : entries) {
    if (entry.linux_name != "." && entry.linux_name != "..") names.push_back(entry.linux_name);
  }
  return names;
}

// Passes on the count write_file returns, which can be less than the size of the text when space
// runs out.
int write_text(int handle, const std::string& text) {
  return dos::write_file(handle, text.data(), static_cast<unsigned>(text.size()));
}

class DosFiles : public ::testing::Test {
 protected:
  test_support::ScratchDir scratch;
  // Must stay below scratch: members are built in order of declaration, so the path exists by now,
  // and they are destroyed in reverse, so this one goes before the directory object does.
  test_support::InDirectory in{scratch.path()};
};

TEST_F(DosFiles, CreateEmptiesTheEntryTheNameMatchesInAnyCase) {
  scratch.file("ReadMe.Txt", "old content");
  scratch.file("Long Name.text", "old content");
  struct Case {
    const char* dos_name;
    const char* linux_name;
  };
  // Two names for each of the two files. Every round leaves its DOS name as the content, so the
  // second round on a file again has something to empty.
  for (const Case& c : {Case{"README.TXT", "ReadMe.Txt"}, Case{"readme.txt", "ReadMe.Txt"},
                        Case{"LON~JFM2.TEX", "Long Name.text"}, Case{"LONG NAME.TEXT", "Long Name.text"}}) {
    int handle = dos::NO_FILE_HANDLE;
    ASSERT_EQ(dos::create_file(c.dos_name, handle), 0) << c.dos_name;
    EXPECT_EQ(read_file(scratch / c.linux_name), "") << c.dos_name;
    EXPECT_EQ(write_text(handle, c.dos_name), static_cast<int>(std::string(c.dos_name).size()));
    EXPECT_EQ(dos::close_file(handle), 0);
    EXPECT_EQ(read_file(scratch / c.linux_name), c.dos_name);
  }
  // Still two entries after four creations: each one reused the entry it matched instead of adding
  // a file under the DOS spelling.
  EXPECT_EQ(linux_names(scratch.path()), (std::vector<std::string>{"Long Name.text", "ReadMe.Txt"}));
}

TEST_F(DosFiles, CreateMakesANewFileWithTheUmaskApplied) {
  const mode_t previous = umask(027);
  int handle = dos::NO_FILE_HANDLE;
  const int result = dos::create_file("C:NEW.", handle);
  // The umask belongs to the whole process and a failing ASSERT leaves the function at once, so it
  // is put back before the first check.
  umask(previous);
  ASSERT_EQ(result, 0);
  EXPECT_EQ(dos::close_file(handle), 0);
  struct stat info {};
  ASSERT_EQ(stat((scratch / "NEW").c_str(), &info), 0);  // "NEW." names NEW
  // 0666 with the bits of 027 taken away is 0640.
  EXPECT_EQ(info.st_mode & 07777, 0640u);
}

// A file the umask leaves without a write bit is read-only in the DOS view,
// which no creation empties: it is not kept, so that creating the name once
// more never meets what the first creation left.
TEST_F(DosFiles, CreateKeepsNoNewFileThatTheUmaskMakesReadOnly) {
  scratch.file("plain.txt", "old content");
  // Takes away every write bit: a new file would get 0666 without 0222, which is 0444.
  const mode_t previous = umask(0222);
  int refused = dos::NO_FILE_HANDLE;
  const int new_result = dos::create_file("NEW.TXT", refused);
  int emptied = dos::NO_FILE_HANDLE;
  const int existing_result = dos::create_file("PLAIN.TXT", emptied);
  umask(previous);
  EXPECT_EQ(new_result, dos::DOS_ACCESS_DENIED);
  EXPECT_EQ(refused, dos::NO_FILE_HANDLE);
  ASSERT_EQ(existing_result, 0) << "an existing file keeps its own mode bits";
  EXPECT_EQ(dos::close_file(emptied), 0);
  EXPECT_EQ(read_file(scratch / "plain.txt"), "");
  EXPECT_EQ(linux_names(scratch.path()), (std::vector<std::string>{"plain.txt"}));
}

TEST_F(DosFiles, WrittenBytesReadBack) {
  std::string data(1000, '\0');
  // 7 is odd, so any 256 bytes in a row hold each byte value once, NUL, CR, LF and 0x1A among
  // them. A translation of line ends or a stop at an end-of-file mark would change the data.
  for (std::size_t i = 0; i < data.size(); ++i) data[i] = static_cast<char>(i * 7);
  int handle = dos::NO_FILE_HANDLE;
  ASSERT_EQ(dos::create_file("DATA.BIN", handle), 0);
  ASSERT_EQ(write_text(handle, data), 1000);
  ASSERT_EQ(dos::close_file(handle), 0);

  ASSERT_EQ(dos::open_for_reading("data.bin", handle), 0);
  std::string back(600, 'x');
  ASSERT_EQ(dos::read_file(handle, back.data(), 600), 600);
  // Only 1000 - 600 = 400 bytes are left. They overwrite the front of back, whose first 400 bytes
  // are then bytes 600 to 999 of data.
  ASSERT_EQ(dos::read_file(handle, back.data() + 0, 600), 400);
  EXPECT_EQ(back.substr(0, 400), data.substr(600));
  EXPECT_EQ(dos::read_file(handle, back.data(), 600), 0);
  EXPECT_EQ(dos::close_file(handle), 0);
  // The variable still holds the old number, but the file is closed: that is an error, below 0,
  // and not the 0 of the end of the file.
  EXPECT_LT(dos::read_file(handle, back.data(), 1), 0);
}

TEST_F(DosFiles, RefusalsLeaveEverythingAsItWas) {
  scratch.file("locked.txt", "keep", 0444);  // read-only by its mode bits, also for root
  scratch.file("plain.txt", "keep");
  scratch.file(".profile", "keep");  // hidden in the DOS view, as PRO~2N9N
  scratch.dir("Sub");
  scratch.symlink("/dev/null", "null");
  // The target would lie in the scratch directory, so a creation that followed the link would show
  // up in the listing at the end.
  scratch.symlink(scratch / "target-of-dangling", "dangling");
  enum Operation { OPEN, CREATE, DELETE };
  struct Case {
    Operation operation;
    std::string dos_path;
    int result;
  };
  // A missing last name is "file not found" for OPEN and DELETE, while a missing directory before
  // it, or a file used as one, is "path not found". A wildcard matches nothing for OPEN and
  // DELETE; for CREATE it makes the name unusable, which is "path not found" too.
  const Case cases[] = {
      {OPEN, "NOPE.TXT", dos::DOS_FILE_NOT_FOUND},  {OPEN, "NOPE\\PLAIN.TXT", dos::DOS_PATH_NOT_FOUND},
      {OPEN, "PLAIN.TXT\\X", dos::DOS_PATH_NOT_FOUND}, {OPEN, "SUB", dos::DOS_ACCESS_DENIED},
      {OPEN, "NULL", dos::DOS_ACCESS_DENIED},       {OPEN, "*.TXT", dos::DOS_FILE_NOT_FOUND},
      {CREATE, "LOCKED.TXT", dos::DOS_ACCESS_DENIED}, {CREATE, "SUB", dos::DOS_ACCESS_DENIED},
      {CREATE, "SUB\\", dos::DOS_ACCESS_DENIED},    {CREATE, "NULL", dos::DOS_ACCESS_DENIED},
      {CREATE, "DANGLING", dos::DOS_ACCESS_DENIED}, {CREATE, "NOPE\\NEW.TXT", dos::DOS_PATH_NOT_FOUND},
      {CREATE, "A*.TXT", dos::DOS_PATH_NOT_FOUND},  {CREATE, "A?.TXT", dos::DOS_PATH_NOT_FOUND},
      {CREATE, "A\x1B[2J", dos::DOS_PATH_NOT_FOUND}, {CREATE, "A<B", dos::DOS_PATH_NOT_FOUND},
      {CREATE, ".PROFILE", dos::DOS_ACCESS_DENIED}, {CREATE, ".profile", dos::DOS_ACCESS_DENIED},
      {CREATE, "PRO~2N9N", dos::DOS_ACCESS_DENIED}, {CREATE, "c:pro~2n9n.", dos::DOS_ACCESS_DENIED},
      // A new hidden entry is never made: no later creation could empty it.
      {CREATE, ".BASHRC", dos::DOS_ACCESS_DENIED},  {CREATE, ".ssh", dos::DOS_ACCESS_DENIED},
      {CREATE, "SUB\\.X", dos::DOS_ACCESS_DENIED},
      {DELETE, "LOCKED.TXT", dos::DOS_ACCESS_DENIED}, {DELETE, "SUB", dos::DOS_ACCESS_DENIED},
      {DELETE, "NULL", dos::DOS_ACCESS_DENIED},     {DELETE, "NOPE.TXT", dos::DOS_FILE_NOT_FOUND},
      {DELETE, ".PROFILE", dos::DOS_ACCESS_DENIED}, {DELETE, "PRO~2N9N", dos::DOS_ACCESS_DENIED},
      {DELETE, "NOPE\\PLAIN.TXT", dos::DOS_PATH_NOT_FOUND}, {DELETE, "*.TXT", dos::DOS_FILE_NOT_FOUND},
  };
  for (const Case& c : cases) {
    // Set afresh for each case, so the check below shows that a refused call stored no handle.
    int handle = dos::NO_FILE_HANDLE;
    int result = 0;
    switch (c.operation) {
      case OPEN: result = dos::open_for_reading(c.dos_path, handle); break;
      case CREATE: result = dos::create_file(c.dos_path, handle); break;
      case DELETE: result = dos::delete_file(c.dos_path); break;
    }
    EXPECT_EQ(result, c.result) << c.operation << " " << c.dos_path;
    EXPECT_EQ(handle, dos::NO_FILE_HANDLE) << c.dos_path;
  }
  EXPECT_EQ(read_file(scratch / "locked.txt"), "keep");
  EXPECT_EQ(read_file(scratch / "plain.txt"), "keep");
  EXPECT_EQ(read_file(scratch / ".profile"), "keep");
  // All cases share one directory, so a file made or removed by any of them would show here.
  EXPECT_EQ(linux_names(scratch.path()),
            (std::vector<std::string>{".profile", "Sub", "dangling", "locked.txt", "null", "plain.txt"}));
}

TEST_F(DosFiles, DeleteRemovesAFileAndALinkOnlyItself) {
  scratch.file("plain.txt", "keep");
  // The link comes first: were it followed, plain.txt would be gone and the read below would fail.
  scratch.symlink("plain.txt", "link.txt");
  ASSERT_EQ(dos::delete_file("LINK.TXT"), 0);
  EXPECT_EQ(read_file(scratch / "plain.txt"), "keep");
  ASSERT_EQ(dos::delete_file("c:plain.txt"), 0);
  EXPECT_TRUE(linux_names(scratch.path()).empty());
}

// Runs the check in a child, which is ended should an open block; -1 then.
int exit_code_of_child(int (*check)()) {
  test_support::PtyOptions options;
  options.body = [check](int) { return check(); };
  test_support::PtyProcess child(options);
  return child.wait_exit(test_support::PATIENCE);
}

TEST_F(DosFiles, AFifoIsNeverOpenedAndNeverBlocks) {
  // A plain open of a FIFO waits for the other end, for reading as for writing, and nobody opens
  // it here. Hence the child with its time limit.
  ASSERT_EQ(mkfifo((scratch / "fifo").c_str(), 0666), 0);
  EXPECT_EQ(exit_code_of_child([] {
              int handle = dos::NO_FILE_HANDLE;
              return dos::open_for_reading("FIFO", handle);
            }),
            dos::DOS_ACCESS_DENIED);
  EXPECT_EQ(exit_code_of_child([] {
              int handle = dos::NO_FILE_HANDLE;
              return dos::create_file("fifo", handle);
            }),
            dos::DOS_ACCESS_DENIED);
}

TEST_F(DosFiles, AFileOfFourGibibytesIsNotOpened) {
  // The one is an off_t because a shift by 32 is too wide for an int. One byte less, 4294967295,
  // is the largest size that 32 bits hold, and that file must still open.
  constexpr off_t FOUR_GIB = off_t{1} << 32;
  scratch.file("big.bin");
  scratch.file("huge.bin");
  ASSERT_EQ(truncate((scratch / "big.bin").c_str(), FOUR_GIB - 1), 0);  // sparse files
  ASSERT_EQ(truncate((scratch / "huge.bin").c_str(), FOUR_GIB), 0);
  int handle = dos::NO_FILE_HANDLE;
  EXPECT_EQ(dos::open_for_reading("HUGE.BIN", handle), dos::DOS_ACCESS_DENIED);
  EXPECT_EQ(handle, dos::NO_FILE_HANDLE);
  ASSERT_EQ(dos::open_for_reading("BIG.BIN", handle), 0);
  EXPECT_EQ(dos::close_file(handle), 0);
}

// Writes 600 bytes three times below a file size limit of 1000 bytes.
std::vector<int> counts_written_below_limit() {
  rlimit previous{};
  getrlimit(RLIMIT_FSIZE, &previous);
  rlimit small = previous;
  // Only the soft limit is lowered. The hard one stays, so the process may raise the soft one
  // again without privileges.
  small.rlim_cur = 1000;
  std::vector<int> counts;
  int handle = dos::NO_FILE_HANDLE;
  if (dos::create_file("LIMITED.BIN", handle) == 0 && setrlimit(RLIMIT_FSIZE, &small) == 0) {
    const std::string block(600, 'x');
    for (int i = 0; i < 3; ++i) counts.push_back(write_text(handle, block));
    setrlimit(RLIMIT_FSIZE, &previous);
    dos::close_file(handle);
  }
  // Empty if the file or the limit could not be set up, which matches no expected list. Otherwise
  // 600, then the 400 that still fit below 1000, then 0.
  return counts;
}

TEST_F(DosFiles, AFullFileSystemGivesAShortCount) {
  const std::vector<int> expected = {600, 400, 0};
  // With SIGXFSZ ignored, as a program may have it ...
  struct sigaction ignore {};
  struct sigaction previous {};
  ignore.sa_handler = SIG_IGN;
  sigaction(SIGXFSZ, &ignore, &previous);
  EXPECT_EQ(counts_written_below_limit(), expected);
  sigaction(SIGXFSZ, &previous, nullptr);
  EXPECT_EQ(read_file(scratch / "LIMITED.BIN"), std::string(1000, 'x'));

  // ... and with its default action, which would end the program.
  EXPECT_EQ(exit_code_of_child([] {
              signal(SIGXFSZ, SIG_DFL);
              return counts_written_below_limit() == std::vector<int>{600, 400, 0} ? 0 : 1;
            }),
            0);

  // Every write to /dev/full fails for lack of space. write_file reports that as a count of 0, not
  // as an error.
  const int full = open("/dev/full", O_WRONLY);
  ASSERT_GE(full, 0);
  EXPECT_EQ(write_text(full, "data"), 0);
  close(full);
}


TEST_F(DosFiles, TimeAndDateInThePackedForm) {
  scratch.file("dated.txt", "x");
  struct Case {
    std::time_t moment;
    std::uint16_t time;
    std::uint16_t date;
  };
  // Seconds are halved and rounded down: 58 gives 29, 7 gives 3. The year counts from 1980, so
  // 2023 is 43. Moments outside 1980 to 2107 become the nearest stamp there is, the first or the
  // last.
  const Case cases[] = {
      {test_support::local_time(2023, 6, 15, 14, 37, 58), (14 << 11) | (37 << 5) | 29, (43 << 9) | (6 << 5) | 15},
      {test_support::local_time(2001, 2, 3, 4, 5, 7), (4 << 11) | (5 << 5) | 3, (21 << 9) | (2 << 5) | 3},
      {test_support::local_time(1980, 1, 1, 0, 0, 0), 0, (1 << 5) | 1},
      {test_support::local_time(1975, 7, 4, 12, 0, 0), 0, (1 << 5) | 1},  // before 1980
      {0, 0, (1 << 5) | 1},
      {test_support::local_time(2200, 3, 1, 8, 0, 0), (23 << 11) | (59 << 5) | 29, (127 << 9) | (12 << 5) | 31},  // after 2107
  };
  int handle = dos::NO_FILE_HANDLE;
  ASSERT_EQ(dos::open_for_reading("DATED.TXT", handle), 0);
  for (const Case& c : cases) {
    const timespec times[2] = {{c.moment, 0}, {c.moment, 0}};
    // The file stays open while its time changes, so get_file_time has to ask for the current time
    // on each call.
    ASSERT_EQ(utimensat(AT_FDCWD, (scratch / "dated.txt").c_str(), times, 0), 0);
    // No case expects a 1 in either value, so a call that left one of them unset would fail.
    std::uint16_t time = 1;
    std::uint16_t date = 1;
    ASSERT_EQ(dos::get_file_time(handle, time, date), 0);
    EXPECT_EQ(time, c.time) << c.moment;
    EXPECT_EQ(date, c.date) << c.moment;
  }
  EXPECT_EQ(dos::close_file(handle), 0);
}

TEST_F(DosFiles, SettingTheTimeSetsTheModificationTime) {
  const std::uint16_t time = (9 << 11) | (41 << 5) | 13;  // 09:41:26
  const std::uint16_t date = (44 << 9) | (12 << 5) | 24;  // 2024-12-24
  int handle = dos::NO_FILE_HANDLE;
  ASSERT_EQ(dos::create_file("STAMPED.TXT", handle), 0);
  ASSERT_EQ(write_text(handle, "x"), 1);
  // Comes after the write, which itself sets the modification time to now. The check after closing
  // shows that close_file leaves the stamp alone.
  ASSERT_EQ(dos::set_file_time(handle, time, date), 0);
  ASSERT_EQ(dos::close_file(handle), 0);

  struct stat info {};
  ASSERT_EQ(stat((scratch / "STAMPED.TXT").c_str(), &info), 0);
  EXPECT_EQ(info.st_mtime, test_support::local_time(2024, 12, 24, 9, 41, 26));
  ASSERT_EQ(dos::open_for_reading("STAMPED.TXT", handle), 0);
  std::uint16_t got_time = 0;
  std::uint16_t got_date = 0;
  ASSERT_EQ(dos::get_file_time(handle, got_time, got_date), 0);
  EXPECT_EQ(got_time, time);
  EXPECT_EQ(got_date, date);
  EXPECT_EQ(dos::close_file(handle), 0);
}

}  // namespace
