// Opening beneath a folder's handle, through openat2 and through the walk
// that stands in for it on kernels without: one table of names, each of
// which must open the same file (or fail with the same error) both ways.
#include "platform/dos/beneath.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <string>

#include "tests/support/files.h"
#include "tests/support/scratch_dir.h"

namespace {

using Opener = int (*)(int, std::string_view, int, mode_t);

// One implementation under test; both share the Opener signature, so the same table can drive
// either.
struct Way {
  const char* name;
  Opener open;
};

const Way WAYS[] = {{"openat2", dos::open_beneath}, {"walk", dos::open_beneath_by_walk}};

// One row: relative is resolved from the ROOT handle, while opens is looked up from the scratch
// folder one level higher.
struct Case {
  std::string relative;
  int flags;
  std::string opens;  // below the scratch folder, or "" when it fails
  // Compared only when opens is empty, so rows that succeed leave it out.
  int error = 0;
};

class Beneath : public ::testing::TestWithParam<Way> {
 protected:
  // Builds a fresh tree for each test, so a file created through one way is not there for the
  // other. A relative link target counts from the folder holding the link: SUB/BACK.LNK with
  // ../A.TXT leads to ROOT/A.TXT.
  void SetUp() override {
    scratch.file("OUT.TXT", "outside");
    scratch.dir("ROOT");
    scratch.dir("ROOT/SUB");
    scratch.file("ROOT/A.TXT", "a");
    scratch.file("ROOT/SUB/B.TXT", "b");
    scratch.symlink("SUB/B.TXT", "ROOT/IN.LNK");
    scratch.symlink("../A.TXT", "ROOT/SUB/BACK.LNK");
    scratch.symlink("SUB", "ROOT/DIR.LNK");
    scratch.symlink(scratch / "OUT.TXT", "ROOT/OUT.LNK");
    scratch.symlink("../OUT.TXT", "ROOT/RELOUT.LNK");
    // ABSIN.LNK and UPIN.LNK both end at a file inside ROOT, but by an absolute path or by way of
    // the parent; the table expects EXDEV for both.
    scratch.symlink(scratch / "ROOT/A.TXT", "ROOT/ABSIN.LNK");
    scratch.symlink("../ROOT/A.TXT", "ROOT/UPIN.LNK");
    scratch.symlink("LOOP2", "ROOT/LOOP1");
    scratch.symlink("LOOP1", "ROOT/LOOP2");
    // SUB exists but NEW.TXT does not, so opening this link with O_CREAT has to make the file at
    // its target.
    scratch.symlink("SUB/NEW.TXT", "ROOT/DANGLING");
    // O_PATH gives a handle that serves as a starting point for lookups without opening the folder
    // for reading.
    root = open((scratch / "ROOT").c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC);
    ASSERT_GE(root, 0);
  }
  // Also runs when the assertion in SetUp failed; root is then negative and close merely returns
  // an error.
  void TearDown() override { close(root); }

  // The mode matters only when a file is created, so the table's rows can leave it at 0.
  int open_beneath(const std::string& relative, int flags, mode_t mode = 0) const {
    return GetParam().open(root, relative, flags, mode);
  }

  test_support::ScratchDir scratch;
  int root = -1;
};

// Device and inode together identify a file whatever path led to it. The path is taken with lstat,
// so the O_PATH | O_NOFOLLOW row is compared with IN.LNK itself, not with its target.
bool same_file(int fd, const std::string& path) {
  struct stat opened {};
  struct stat named {};
  return fstat(fd, &opened) == 0 && lstat(path.c_str(), &named) == 0 && opened.st_dev == named.st_dev &&
         opened.st_ino == named.st_ino;
}

TEST_P(Beneath, OpensWhatLiesInsideAndNothingOutside) {
  // Passing above ROOT is enough for EXDEV, wherever the path ends: SUB/../A.TXT goes down one and
  // up one and stays inside, while SUB/../../ROOT/A.TXT goes up once more and is refused although
  // it comes back. With O_CREAT | O_EXCL a final link is not followed, hence EEXIST for IN.LNK.
  const Case cases[] = {
      {"A.TXT", O_RDONLY, "ROOT/A.TXT"},
      {"", O_PATH, "ROOT"},
      {"SUB/./B.TXT", O_RDONLY, "ROOT/SUB/B.TXT"},
      {"SUB/../A.TXT", O_RDONLY, "ROOT/A.TXT"},
      {"SUB/..", O_RDONLY | O_DIRECTORY, "ROOT"},
      {"IN.LNK", O_RDONLY, "ROOT/SUB/B.TXT"},
      {"IN.LNK", O_PATH, "ROOT/SUB/B.TXT"},
      {"SUB/BACK.LNK", O_RDONLY, "ROOT/A.TXT"},
      {"DIR.LNK/B.TXT", O_RDONLY, "ROOT/SUB/B.TXT"},
      {"DIR.LNK", O_RDONLY | O_DIRECTORY, "ROOT/SUB"},
      {"IN.LNK", O_PATH | O_NOFOLLOW, "ROOT/IN.LNK"},
      {"..", O_PATH, "", EXDEV},
      {"../OUT.TXT", O_RDONLY, "", EXDEV},
      {"SUB/../../OUT.TXT", O_RDONLY, "", EXDEV},
      {"SUB/../../ROOT/A.TXT", O_RDONLY, "", EXDEV},
      {scratch / "ROOT/A.TXT", O_RDONLY, "", EXDEV},
      {"OUT.LNK", O_RDONLY, "", EXDEV},
      {"OUT.LNK", O_PATH, "", EXDEV},
      {"RELOUT.LNK", O_RDONLY, "", EXDEV},
      {"ABSIN.LNK", O_RDONLY, "", EXDEV},
      {"UPIN.LNK", O_RDONLY, "", EXDEV},
      {"LOOP1", O_RDONLY, "", ELOOP},
      {"IN.LNK", O_RDONLY | O_NOFOLLOW, "", ELOOP},
      {"NONE/A.TXT", O_RDONLY, "", ENOENT},
      {"A.TXT/B.TXT", O_RDONLY, "", ENOTDIR},
      {"A.TXT", O_RDONLY | O_DIRECTORY, "", ENOTDIR},
      {"IN.LNK", O_WRONLY | O_CREAT | O_EXCL, "", EEXIST},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.relative);
    // Cleared so that an error left by the previous row cannot pass for this one's.
    errno = 0;
    const int fd = open_beneath(c.relative, c.flags);
    if (c.opens.empty()) {
      EXPECT_LT(fd, 0);
      EXPECT_EQ(errno, c.error);
    } else {
      ASSERT_GE(fd, 0) << std::strerror(errno);
      EXPECT_TRUE(same_file(fd, scratch / c.opens)) << c.opens;
    }
    // Also closes a descriptor that a row expected to fail got after all.
    if (fd >= 0) close(fd);
  }
  EXPECT_EQ(test_support::read_file(scratch / "OUT.TXT"), "outside");
}

TEST_P(Beneath, CreatesWhereALinkInsideLeadsAndNowhereElse) {
  const int created = open_beneath("DANGLING", O_WRONLY | O_CREAT, 0600);
  ASSERT_GE(created, 0) << std::strerror(errno);
  EXPECT_TRUE(same_file(created, scratch / "ROOT/SUB/NEW.TXT"));
  close(created);
  // The target does not exist yet, so a plain open with O_CREAT would follow the link and create
  // it outside ROOT.
  scratch.symlink(scratch / "MADE.TXT", "ROOT/MAKEOUT.LNK");
  EXPECT_LT(open_beneath("MAKEOUT.LNK", O_WRONLY | O_CREAT, 0600), 0);
  EXPECT_EQ(errno, EXDEV);
  EXPECT_FALSE(test_support::file_exists(scratch / "MADE.TXT"));
}

// Runs both tests once for each entry of WAYS, four in all, with the entry's name as suffix.
INSTANTIATE_TEST_SUITE_P(Ways, Beneath, ::testing::ValuesIn(WAYS),
                         [](const ::testing::TestParamInfo<Way>& way) { return std::string(way.param.name); });

}  // namespace
