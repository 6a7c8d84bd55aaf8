/*
 * Runs the DOS-style search, find_first and then find_next, over a scratch directory that holds
 * ordinary, hidden, read-only and special entries. The fixture builds that directory, and its
 * tests search it by relative patterns while it is the current directory. Two of them use search,
 * which follows a pattern to its end and also checks how the search finishes. The last test needs
 * no fixture and reads the machine's own root.
 */
#include "platform/dos/dos_find.h"

#include <gtest/gtest.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <cstring>
#include <set>
#include <string>

#include "platform/dos/dos_codes.h"
#include "tests/support/scratch_dir.h"

namespace {

using Names = std::set<std::string>;

class DosFind : public ::testing::Test {
 protected:
  void SetUp() override {
    scratch.file("plain.txt", "abc");
    scratch.file("locked.txt", "x", 0444);  // read-only by its mode, also for root
    scratch.file("My Long Name.html");
    scratch.file(".hidden");
    scratch.dir("subdir");
    // A link is expected to count as what it leads to: link.txt is listed among the ordinary
    // files, while the links to a device and to nothing are listed as system entries.
    scratch.symlink("plain.txt", "link.txt");
    scratch.symlink("/dev/null", "null");
    scratch.symlink("/nonexistent/target", "dangling");
    ASSERT_EQ(mkfifo((scratch / "fifo").c_str(), 0644), 0);
    make_socket(scratch / "sock");
  }
  void TearDown() override {
    // gtest calls TearDown even when SetUp failed, so the descriptor may still be -1, with nothing
    // to close.
    if (socket_fd >= 0) close(socket_fd);
  }
  void make_socket(const std::string& path) {
    socket_fd = socket(AF_UNIX, SOCK_STREAM, 0);
    ASSERT_GE(socket_fd, 0);
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    // sun_path is a fixed array, and the copy below takes the terminating zero too, so the path
    // must be strictly shorter than the array. A failure returns from this helper only, but as a
    // fatal one it still keeps gtest from running the test body.
    ASSERT_LT(path.size(), sizeof address.sun_path);
    std::memcpy(address.sun_path, path.c_str(), path.size() + 1);
    // Binding is what creates the directory entry; nothing has to listen on the socket.
    ASSERT_EQ(bind(socket_fd, reinterpret_cast<const sockaddr*>(&address), sizeof address), 0);
  }

  // Every name one search gives, checking that it ends as DOS ends it.
  Names search(const std::string& pattern, std::uint8_t mask) {
    Names names;
    dos::FindData found;
    int result = dos::find_first(pattern, mask, found);
    // A search without a match must still leave found fit for find_next, which then reports the
    // end rather than an error of its own.
    if (result != 0) {
      EXPECT_EQ(result, dos::DOS_FILE_NOT_FOUND) << pattern;
      EXPECT_EQ(dos::find_next(found), dos::DOS_NO_MORE_FILES);
      return names;
    }
    // find_first has already filled in the first name, so the body runs before each find_next.
    for (; result == 0; result = dos::find_next(found)) {
      // Eight characters, a dot and three more make twelve at most.
      EXPECT_LE(std::strlen(found.name), 12u);
      EXPECT_TRUE(names.insert(found.name).second) << found.name;
    }
    EXPECT_EQ(result, dos::DOS_NO_MORE_FILES);
    // Asking again after the end must give the same answer.
    EXPECT_EQ(dos::find_next(found), dos::DOS_NO_MORE_FILES);
    return names;
  }

  test_support::ScratchDir scratch;
  int socket_fd = -1;
};

// The hidden, system and directory bits add entries to the ordinary files and never take these
// away. The read-only and archive bits change nothing: LOCKED.TXT is found even with mask 0.
TEST_F(DosFind, TheMaskDecidesWhichEntriesMatch) {
  const test_support::InDirectory in(scratch.path());
  const Names files = {"PLAIN.TXT", "LOCKED.TXT", "LINK.TXT", "MYL~D8GR.HTM"};
  const Names hidden = {"HID~5CSF"};
  const Names system = {"NULL", "DANGLING", "FIFO", "SOCK"};
  const Names directories = {".", "..", "SUBDIR"};
  // The first set is taken by value, so the shared sets stay as they are and calls can be nested.
  const auto with = [](Names names, const Names& more) {
    names.insert(more.begin(), more.end());
    return names;
  };
  struct Case {
    std::uint8_t mask;
    Names names;
  };
  const Case cases[] = {
      {0x00, files},
      {dos::ATTR_READ_ONLY, files},
      {dos::ATTR_ARCHIVE, files},
      {dos::ATTR_HIDDEN, with(files, hidden)},
      {dos::ATTR_SYSTEM, with(files, system)},
      {dos::ATTR_DIRECTORY, with(files, directories)},
      {dos::ATTR_HIDDEN | dos::ATTR_SYSTEM | dos::ATTR_DIRECTORY, with(with(with(files, hidden), system), directories)},
  };
  // The mask is widened to int because a uint8_t would be printed as a character.
  for (const Case& c : cases) EXPECT_EQ(search("*.*", c.mask), c.names) << "mask " << int{c.mask};
}

TEST_F(DosFind, FoundDataCarryAttributeSizeAndName) {
  const test_support::InDirectory in(scratch.path());
  dos::FindData found;
  ASSERT_EQ(dos::find_first("locked.txt", 0, found), 0);
  EXPECT_STREQ(found.name, "LOCKED.TXT");
  EXPECT_EQ(found.attribute, dos::ATTR_ARCHIVE | dos::ATTR_READ_ONLY);
  EXPECT_EQ(found.size, 1u);
  // A drive without a backslash stays relative to the current directory. found still holds the
  // unfinished search for locked.txt, and the new find_first must replace it.
  ASSERT_EQ(dos::find_first("c:plain.txt", 0, found), 0);
  EXPECT_EQ(found.attribute, dos::ATTR_ARCHIVE);
  EXPECT_EQ(found.size, 3u);
  ASSERT_EQ(dos::find_first("SUBDIR", dos::ATTR_DIRECTORY, found), 0);
  EXPECT_EQ(found.attribute, dos::ATTR_DIRECTORY);
}

TEST_F(DosFind, WildcardsAndExactNames) {
  const test_support::InDirectory in(scratch.path());
  struct Case {
    std::string pattern;
    std::uint8_t mask;
    Names names;
  };
  const Case cases[] = {
      {"*.TXT", 0, {"PLAIN.TXT", "LOCKED.TXT", "LINK.TXT"}},
      {"*", dos::ATTR_DIRECTORY | dos::ATTR_SYSTEM, {".", "..", "SUBDIR", "NULL", "DANGLING", "FIFO", "SOCK"}},
      {"?????.TXT", 0, {"PLAIN.TXT", "LINK.TXT"}},
      {"P????.TXT", 0, {"PLAIN.TXT"}},
      {"L*.*", 0, {"LOCKED.TXT", "LINK.TXT"}},
      {"*.HTM", 0, {"MYL~D8GR.HTM"}},
      {"*.html", 0, {"MYL~D8GR.HTM"}},  // the extension is cut to three as DOS cuts it
      {"*.DOC", 0, {}},
      {"plain.txt", 0, {"PLAIN.TXT"}},
      {"my long name.html", 0, {"MYL~D8GR.HTM"}},  // the whole long name, any case
      {"MYL~D8GR.HTM", 0, {"MYL~D8GR.HTM"}},
      {"PLAIN", 0, {}},
      {"FIFO", 0, {}},
      {"FIFO", dos::ATTR_SYSTEM, {"FIFO"}},
      {"SUBDIR", 0, {}},
      {".hidden", 0, {}},
      {".hidden", dos::ATTR_HIDDEN, {"HID~5CSF"}},
      {".", 0, {}},
      {"..", dos::ATTR_DIRECTORY, {".."}},
      {"SUBDIR\\*.*", 0, {}},
      {"SUBDIR\\*.*", dos::ATTR_DIRECTORY, {".", ".."}},
  };
  for (const Case& c : cases) EXPECT_EQ(search(c.pattern, c.mask), c.names) << c.pattern;
}

TEST_F(DosFind, PathErrors) {
  const test_support::InDirectory in(scratch.path());
  dos::FindData found;
  // A directory part that is missing, is a file or is a FIFO gives the path error. File-not-found
  // is left for a directory that exists but has no match, as in the last check.
  EXPECT_EQ(dos::find_first("NOPE\\*.*", 0, found), dos::DOS_PATH_NOT_FOUND);
  EXPECT_EQ(dos::find_next(found), dos::DOS_NO_MORE_FILES);
  EXPECT_EQ(dos::find_first("PLAIN.TXT\\*.*", 0, found), dos::DOS_PATH_NOT_FOUND);
  EXPECT_EQ(dos::find_first("FIFO\\*.*", 0, found), dos::DOS_PATH_NOT_FOUND);
  EXPECT_EQ(dos::find_first("*.NONE", 0, found), dos::DOS_FILE_NOT_FOUND);
}

// The state of a search must live in its own FindData: a whole inner search runs between two steps
// of the outer one, and the outer one must go on where it was.
TEST_F(DosFind, SearchesDoNotDisturbEachOther) {
  const test_support::InDirectory in(scratch.path());
  dos::FindData outer;
  Names outer_names;
  for (int result = dos::find_first("*.*", 0, outer); result == 0; result = dos::find_next(outer)) {
    outer_names.insert(outer.name);
    dos::FindData inner;
    // The outer name is a short one, such as MYL~D8GR.HTM. Given back as a pattern, it must lead
    // to that same entry and no other.
    ASSERT_EQ(dos::find_first(outer.name, 0, inner), 0);
    EXPECT_STREQ(inner.name, outer.name);
    EXPECT_EQ(dos::find_next(inner), dos::DOS_NO_MORE_FILES);
  }
  // With mask 0 these are PLAIN.TXT, LOCKED.TXT, LINK.TXT and the short name of the long one.
  EXPECT_EQ(outer_names.size(), 4u);
}

TEST(DosFindRoot, TheRootShowsNoDotEntries) {
  dos::FindData found;
  for (int result = dos::find_first("C:\\*.*", dos::ATTR_DIRECTORY, found); result == 0;
       result = dos::find_next(found)) {
    EXPECT_STRNE(found.name, ".");
    EXPECT_STRNE(found.name, "..");
  }
  // This relies on the machine having a /tmp directory.
  EXPECT_EQ(dos::find_first("\\TMP", dos::ATTR_DIRECTORY, found), 0);
  EXPECT_STREQ(found.name, "TMP");
}

}  // namespace
