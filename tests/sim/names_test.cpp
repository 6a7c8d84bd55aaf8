// The handheld's 8.3 names, its wildcards, its paths, its drive folder and
// its packed file times.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "sim/dos_time.h"
#include "sim/drive.h"
#include "sim/short_names.h"
#include "tests/support/local_time.h"
#include "tests/support/scratch_dir.h"

namespace {

// One to eight characters, then if there is a dot one to three more. Characters that DOS keeps for
// wildcards, paths and its command line are refused, and so are blanks, control characters and
// bytes above 0x7F.
TEST(ShortNames, ValidNamesAreEightDotThree) {
  for (const char* name : {"A", "README.TXT", "12345678.123", "X.Y", "A~1.$$$", "_-!#.()"}) {
    EXPECT_TRUE(sim::is_short_name(name)) << name;
  }
  for (const char* name : {"", ".TXT", "123456789", "A.1234", "A.B.C", "A B", "A*.TXT", "A?",
                           "A+B", "A,B", "A;B", "A=B", "A[B", "A]B", "A<B", "A>B", "A|B",
                           "A\"B", "A/B", "A\\B", "A:B", "A.", "\x82.TXT", "A\tB"}) {
    EXPECT_FALSE(sim::is_short_name(name)) << name;
  }
  // Wildcards pass only when the second argument asks for them; without it A*.TXT and A? were
  // refused above.
  EXPECT_TRUE(sim::is_short_name("*.*", true));
  EXPECT_TRUE(sim::is_short_name("A?C*.T*", true));
}

// The results follow from filling base and extension with blanks to 8 and 3 places and comparing
// place by place, where ? also matches a blank. So AB?.TXT takes AB.TXT, while A?C fails on AC:
// the ? uses up the C, and the C of the pattern meets a blank.
TEST(ShortNames, WildcardsMatchAsOnDos) {
  struct Case {
    const char* pattern;
    const char* name;
    bool matches;
  };
  const Case cases[] = {
      {"*.*", "README.TXT", true},   {"*.*", "README", true},
      {"*", "README", true},         {"*", "README.TXT", false},
      {"*.TXT", "A.TXT", true},      {"*.TXT", "A.TX", false},
      {"A*.T*", "ABC.TXT", true},    {"A*.T*", "BA.TXT", false},
      {"?.TXT", "A.TXT", true},      {"?.TXT", "AB.TXT", false},
      {"AB?.TXT", "AB.TXT", true},   {"A?C", "AC", false},
      {"README.TXT", "README.TXT", true}, {"READ*", "READ", true},
      {"*.?", "A.B", true},          {"*.?", "A", true},
      {"*.?", "A.BC", false},        {"A*B.TXT", "AXXB.TXT", true},  // after * the rest of the base is filled
  };
  for (const Case& c : cases) {
    EXPECT_EQ(sim::short_name_matches(c.pattern, c.name), c.matches) << c.pattern << " " << c.name;
  }
}

// Parts come back in upper case. In A\.\B\..\C the dot adds nothing and the two dots take B away
// again, which leaves A and C; at the root two dots have nothing to take away.
TEST(ShortNames, PathsDropTheDriveAndStayInsideTheRoot) {
  struct Case {
    const char* path;
    std::vector<std::string> directories;
    const char* final_part;
  };
  const Case cases[] = {
      {"A:\\DOCS\\X.TXT", {"DOCS"}, "X.TXT"},
      {"docs\\sub\\x.txt", {"DOCS", "SUB"}, "X.TXT"},
      {"\\X.TXT", {}, "X.TXT"},
      {"B:*.*", {}, "*.*"},
      {"\\DOCS\\", {"DOCS"}, ""},
      {"..\\..\\X", {}, "X"},
      {"A\\.\\B\\..\\C", {"A"}, "C"},
      {"README.", {}, "README"},
  };
  for (const Case& c : cases) {
    const auto split = sim::split_short_path(c.path);
    // Must stop the test on failure, as the lines below read through the optional.
    ASSERT_TRUE(split.has_value()) << c.path;
    EXPECT_EQ(split->directories, c.directories) << c.path;
    EXPECT_EQ(split->final_part, c.final_part) << c.path;
  }
  // A directory that is no short name makes the whole path fail, even when its last part is valid.
  EXPECT_FALSE(sim::split_short_path("LONGDIRECTORY\\X.TXT").has_value());
  EXPECT_FALSE(sim::split_short_path("A B\\X").has_value());
}

class DriveFolder : public testing::Test {
 protected:
  void SetUp() override {
    scratch_.dir("DOCS");
    scratch_.dir("SUB.DIR");
    // Each file holds its own name. The set mixes a lower-case name, a long one that has no place
    // on a DOS drive and one without extension; SUB.DIR above is a directory that looks like a
    // file.
    for (const char* file : {"b.txt", "A.TXT", "Long file name.txt", "NOEXT", "DOCS/IN.DOC"}) scratch_.file(file, file);
  }

  test_support::ScratchDir scratch_;
  // Refers to scratch_ and must stay declared after it.
  const std::string& root_ = scratch_.path();
};

TEST_F(DriveFolder, ListsMatchingFilesSortedUnderUpperCaseShortNames) {
  const sim::Drive drive(root_);
  EXPECT_EQ(drive.list("*.*").names, (std::vector<std::string>{"A.TXT", "B.TXT", "NOEXT"}));
  EXPECT_EQ(drive.list("C:\\*.TXT").names, (std::vector<std::string>{"A.TXT", "B.TXT"}));
  EXPECT_EQ(drive.list("\\docs\\*.*").names, (std::vector<std::string>{"IN.DOC"}));
  // A folder without a match and a folder that does not exist both give no names; folder_found
  // tells them apart.
  EXPECT_TRUE(drive.list("*.XYZ").folder_found);
  EXPECT_TRUE(drive.list("*.XYZ").names.empty());
  EXPECT_FALSE(drive.list("\\NONE\\*.*").folder_found);
}

TEST_F(DriveFolder, LocatesFilesAndRefusesNamesThatAreNotShort) {
  const sim::Drive drive(root_);
  using State = sim::FileInDrive::State;
  const sim::FileInDrive found = drive.locate("A:\\B.TXT");
  EXPECT_EQ(found.state, State::present);
  EXPECT_EQ(found.path, root_ + "/b.txt");  // the entry as it is, in its case
  const sim::FileInDrive fresh = drive.locate("docs\\new.doc");
  EXPECT_EQ(fresh.state, State::absent);
  // The folder keeps the case it has on disk, while the new file's name is put in upper case.
  EXPECT_EQ(fresh.path, root_ + "/DOCS/NEW.DOC");
  EXPECT_EQ(drive.locate("\\NONE\\X.TXT").state, State::no_folder);
  EXPECT_EQ(drive.locate("SUB.DIR").state, State::absent);  // a directory is no file
  for (const char* refused : {"*.TXT", "LONG FILE NAME.TXT", "TOOLONGNAME.TXT", "", "A.TXTX",
                              "LONGDIRECTORY\\A.TXT"}) {
    EXPECT_EQ(drive.locate(refused).state, State::refused) << refused;
  }
}

TEST(DosStamps, PackLocalTimeAndComeBackToTheSameSecond) {
  const std::time_t when = test_support::local_time(2001, 2, 3, 4, 5, 6);
  const sim::DosStamp stamp = sim::to_dos_stamp(when);
  // Hours, minutes and half the seconds: 6 seconds are stored as 3.
  EXPECT_EQ(stamp.time, (4 << 11) | (5 << 5) | 3);
  EXPECT_EQ(stamp.date, ((2001 - 1980) << 9) | (2 << 5) | 3);
  EXPECT_EQ(sim::from_dos_stamp(stamp), when);
  EXPECT_EQ(sim::from_dos_stamp(sim::to_dos_stamp(when + 1)), when);  // two-second steps
  // Time zero lies before 1980, where the packed dates begin, so it becomes midnight on 1 January
  // 1980.
  const sim::DosStamp early = sim::to_dos_stamp(0);
  EXPECT_EQ(early.time, 0);
  EXPECT_EQ(early.date, (1 << 5) | 1);
}

}  // namespace
