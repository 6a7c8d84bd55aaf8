/*
 * Reads real directories through read_dos_directory and checks the DOS view of them: short names,
 * order, attributes, times and sizes. The scratch tests create their entries first, then read,
 * then compare by name, because only the places of "." and ".." are fixed here. Failure is checked
 * through the returned code and the emptied list.
 */
#include "platform/dos/dos_directory.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <map>
#include <string>
#include <vector>

#include "platform/dos/dos_codes.h"
#include "tests/support/scratch_dir.h"

namespace {

// A failed read is reported with EXPECT because ASSERT returns without a value and cannot be used
// in a function that returns a map. The caller then goes on with whatever entries were filled in.
std::map<std::string, std::string> dos_names_by_linux_name(const std::string& dir) {
  std::vector<dos::DosEntry> entries;
  EXPECT_EQ(dos::read_dos_directory(dir, entries), 0);
  std::map<std::string, std::string> names;
  for (const dos::DosEntry& entry : entries) names[entry.linux_name] = entry.dos_name;
  return names;
}

// Three of the names differ only in case, so the scratch directory must be on a file system that
// tells case apart; otherwise the entry count below comes out too small.
const std::vector<std::string> MIXED_NAMES = {
    "README.TXT", "readme.txt", "ReadMe.Txt", "My Long Name.html", ".profile", "café.txt",
    "日本.txt",   "notes",      "Notes.",     "a.b.c",             "verylongname1.txt", "verylongname2.txt",
};

TEST(DosView, EveryEntryGetsAUniqueShortNameThatDoesNotDependOnCreationOrder) {
  test_support::ScratchDir forward;
  test_support::ScratchDir backward;
  for (const std::string& name : MIXED_NAMES) forward.file(name);
  // Creating the same names in reverse may change the order in which the system lists them, which
  // must not change the short names.
  for (auto name = MIXED_NAMES.rbegin(); name != MIXED_NAMES.rend(); ++name) backward.file(*name);

  const auto names = dos_names_by_linux_name(forward.path());
  EXPECT_EQ(names, dos_names_by_linux_name(backward.path()));
  EXPECT_EQ(names, dos_names_by_linux_name(forward.path()));
  ASSERT_EQ(names.size(), MIXED_NAMES.size() + 2);  // with "." and ".."
  std::map<std::string, int> uses;
  for (const auto& [linux_name, dos_name] : names) {
    EXPECT_LE(dos_name.size(), 12u) << linux_name;
    // The count is raised before it is compared, so the second use of a name gives 2 and fails.
    EXPECT_EQ(++uses[dos_name], 1) << dos_name;
  }
  EXPECT_EQ(names.at("README.TXT"), "README.TXT");
  EXPECT_EQ(names.at("notes"), "NOTES");
  EXPECT_EQ(names.at("café.txt"), "CAF~FUCS.TXT");  // only its fold would be CAFE.TXT
  EXPECT_EQ(names.at(".profile"), "PRO~2N9N");
  EXPECT_EQ(names.at("My Long Name.html"), "MYL~D8GR.HTM");
}

TEST(DosView, DotEntriesFirstAttributesTimesAndSizes) {
  test_support::ScratchDir scratch;
  scratch.file("data.bin", "12345");
  scratch.file("locked.txt", "x", 0444);
  scratch.file(".hidden", "x");
  scratch.dir("Sub");
  scratch.symlink("data.bin", "link.bin");
  scratch.symlink("/nonexistent/target", "dangling");
  scratch.symlink("/dev/null", "null");
  ASSERT_EQ(mkfifo((scratch / "pipe").c_str(), 0644), 0);
  // 400 days before the start of 1980 is a time that a DOS date cannot hold. The entry is expected
  // to show the earliest date instead: year 0, month 1, day 1, or 0 << 9 | 1 << 5 | 1 = 0x21.
  const timespec old_times[2] = {{315532800 - 86400 * 400, 0}, {315532800 - 86400 * 400, 0}};  // 1978
  ASSERT_EQ(utimensat(AT_FDCWD, (scratch / "locked.txt").c_str(), old_times, 0), 0);

  std::vector<dos::DosEntry> entries;
  ASSERT_EQ(dos::read_dos_directory(scratch.path(), entries), 0);
  ASSERT_GE(entries.size(), 2u);
  EXPECT_EQ(entries[0].dos_name, ".");
  EXPECT_EQ(entries[1].dos_name, "..");

  struct Expected {
    std::uint8_t attribute;
    std::uint32_t size;
  };
  // A link shows the attribute and size of its target, 5 bytes for link.bin. A link without a
  // target, a device and a pipe are listed as system entries of size 0.
  const std::map<std::string, Expected> expected = {
      {".", {dos::ATTR_DIRECTORY, 0}},
      {"..", {dos::ATTR_DIRECTORY, 0}},
      {"DATA.BIN", {dos::ATTR_ARCHIVE, 5}},
      {"LINK.BIN", {dos::ATTR_ARCHIVE, 5}},
      {"LOCKED.TXT", {dos::ATTR_ARCHIVE | dos::ATTR_READ_ONLY, 1}},
      {"HID~5CSF", {dos::ATTR_ARCHIVE | dos::ATTR_HIDDEN, 1}},
      {"SUB", {dos::ATTR_DIRECTORY, 0}},
      {"DANGLING", {dos::ATTR_SYSTEM, 0}},
      {"NULL", {dos::ATTR_SYSTEM, 0}},
      {"PIPE", {dos::ATTR_SYSTEM, 0}},
  };
  // The equal count matters because the loop only looks up the entries that were read and would
  // not notice a missing one.
  ASSERT_EQ(entries.size(), expected.size());
  for (const dos::DosEntry& entry : entries) {
    const auto want = expected.find(entry.dos_name);
    ASSERT_NE(want, expected.end()) << entry.dos_name;
    EXPECT_EQ(entry.attribute, want->second.attribute) << entry.dos_name;
    EXPECT_EQ(entry.size, want->second.size) << entry.dos_name;
    if (entry.dos_name == "LOCKED.TXT") {
      EXPECT_EQ(entry.date, 0x21);  // 1980-01-01
      EXPECT_EQ(entry.time, 0);
    } else if (entry.dos_name == "DATA.BIN") {
      // The top seven bits of a DOS date hold the years since 1980, and this file was made just
      // now.
      EXPECT_GE(entry.date >> 9, 2020 - 1980);
    }
  }
}

TEST(DosView, AFileOfFourGibibytesShowsTheLargestSize) {
  test_support::ScratchDir scratch;
  scratch.file("huge.bin");
  // Cut to 32 bits this size would be 5, so the test tells a capped size from a truncated one. The
  // 1 has type off_t because shifting a plain int by 32 is undefined.
  ASSERT_EQ(truncate((scratch / "huge.bin").c_str(), (off_t{1} << 32) + 5), 0);  // sparse
  std::vector<dos::DosEntry> entries;
  ASSERT_EQ(dos::read_dos_directory(scratch.path(), entries), 0);
  ASSERT_EQ(entries.size(), 3u);
  EXPECT_EQ(entries[2].size, 0xFFFFFFFFu);
}

TEST(DosView, TheRootHasNoDotEntriesAndMissingDirectoriesAreReported) {
  std::vector<dos::DosEntry> entries;
  ASSERT_EQ(dos::read_dos_directory("/", entries), 0);
  for (const dos::DosEntry& entry : entries) {
    EXPECT_NE(entry.dos_name, ".");
    EXPECT_NE(entry.dos_name, "..");
  }
  // The list still holds the root's entries here, so the check after this shows that a failed read
  // clears old results.
  EXPECT_EQ(dos::read_dos_directory("/nonexistent-qx-dir", entries), dos::DOS_PATH_NOT_FOUND);
  EXPECT_TRUE(entries.empty());
}

}  // namespace
