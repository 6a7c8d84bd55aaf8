// The language switches rewrite the byte in QX.COM of the current directory
// (in place, or by a new file where it is the running program); the next
// start speaks the new language. Failures leave the file alone and
// change the language of this run only.
#include <dirent.h>
#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include "tests/transfer/front/front_support.h"

namespace {

using front_test::QxEnded;
using front_test::ScratchDir;

const std::string MENU_LEFT_ENGLISH = "Press the first letter of the option you require\r\n\r\n";
const std::string MENU_LEFT_FRENCH = "Taper la première lettre de l'option voulue\r\n\r\n";
const std::string MENU_LEFT_GERMAN = "Erster Buchstabe drücken\r\n\r\n";
const std::string NOT_HERE_ENGLISH =
    "QX.COM must be in the current directory\r\nfor language changes to be permanent\r\n";
const std::string PROTECTED_GERMAN =
    "Die Sprache in QX.COM kann nicht gewechselt\r\nwerden - Datei ist schreibgeschützt.\r\n";
const std::string PROTECTED_ENGLISH = "Cannot change language in QX.COM\r\nfile is write-protected\r\n";
constexpr uid_t NOBODY = 65534;

// The language a program file speaks at its next start.
std::string bad_switch_text(const std::string& program, const std::string& dir) {
  std::string out = front_test::run(program, {"/x"}, dir).output;
  return out.substr(0, out.find(':'));
}

std::vector<std::string> names_in(const std::string& dir) {
  std::vector<std::string> names;
  DIR* d = ::opendir(dir.c_str());
  while (struct dirent* e = ::readdir(d))
    if (std::string(e->d_name) != "." && std::string(e->d_name) != "..") names.push_back(e->d_name);
  ::closedir(d);
  return names;
}

struct stat stat_of(const std::string& path) {
  struct stat st {};
  ::stat(path.c_str(), &st);
  return st;
}

TEST(LanguageSwitch, WritableProgramFileKeepsTheNewLanguage) {
  ScratchDir dir;
  const std::string program = front_test::program_copy(dir.path());
  ASSERT_EQ(::chmod(program.c_str(), 0751), 0);
  QxEnded run = front_test::run(program, {"/f"}, dir.path());
  EXPECT_EQ(run.output, "Français installé\r\n" + MENU_LEFT_FRENCH);
  EXPECT_EQ(run.exit_code, 0);
  EXPECT_EQ(bad_switch_text(program, dir.path()), "Option non valable");
  EXPECT_EQ(stat_of(program).st_mode & 07777, 0751u);
  EXPECT_EQ(names_in(dir.path()), std::vector<std::string>{"QX.COM"});  // no temporary file left
}

TEST(LanguageSwitch, SameLanguageIsWrittenAgain) {
  ScratchDir dir;
  const std::string program = front_test::program_copy(dir.path(), "/e");
  ino_t before = stat_of(program).st_ino;
  QxEnded run = front_test::run(program, {"/e"}, dir.path());
  EXPECT_EQ(run.output, "English installed\r\n" + MENU_LEFT_ENGLISH);
  EXPECT_NE(stat_of(program).st_ino, before);  // the running program: a new file renamed into place
}

// Another QX switches QX.COM of a folder whose user may write that file but
// not the folder: the byte is written in place, so a hard link to the file
// speaks the new language too.
TEST(LanguageSwitch, FileInAFolderTheUserMayNotWriteIsChangedInPlace) {
  if (::geteuid() != 0) GTEST_SKIP() << "needs root to run QX as another user";
  ScratchDir runner_dir;
  ScratchDir dir;
  const std::string runner = front_test::program_copy(runner_dir.path());
  const std::string program = front_test::program_copy(dir.path());
  const std::string link = dir / "LINK.COM";
  ASSERT_EQ(::link(program.c_str(), link.c_str()), 0);
  for (const std::string& folder : {runner_dir.path(), dir.path()}) ASSERT_EQ(::chmod(folder.c_str(), 0755), 0);
  ASSERT_EQ(::chown(program.c_str(), NOBODY, NOBODY), 0);
  ASSERT_EQ(::chmod(program.c_str(), 0755), 0);
  const std::string nobody = std::to_string(NOBODY);
  QxEnded run = front_test::run("/usr/bin/setpriv",
                                 {"--reuid=" + nobody, "--regid=" + nobody, "--clear-groups", runner, "/f"},
                                 dir.path());
  EXPECT_EQ(run.output, "Français installé\r\n" + MENU_LEFT_FRENCH);
  EXPECT_EQ(bad_switch_text(link, dir.path()), "Option non valable");
  EXPECT_EQ(stat_of(program).st_uid, NOBODY);
  EXPECT_EQ(bad_switch_text(runner, runner_dir.path()), "Option nicht gültig");
}

// The mode bits decide, also for root, whom access() would let write.
TEST(LanguageSwitch, ReadOnlyProgramFileChangesThisRunOnly) {
  ScratchDir dir;
  const std::string program = front_test::program_copy(dir.path(), "/e");
  ASSERT_EQ(::chmod(program.c_str(), 0555), 0);
  const std::string before = front_test::read_file(program);
  QxEnded run = front_test::run(program, {"/d"}, dir.path());
  EXPECT_EQ(run.output, PROTECTED_GERMAN + MENU_LEFT_GERMAN);
  EXPECT_EQ(run.exit_code, 0);
  EXPECT_EQ(front_test::read_file(program), before);
  EXPECT_EQ(bad_switch_text(program, dir.path()), "Switch not understood");
}

// Another user runs the switch in a folder that anyone may write: only the
// owner of the program file may change it, and it stays the owner's.
struct OtherUserCase {
  const char* name;
  uid_t owner;
  std::string message;
  bool changed;
};
void PrintTo(const OtherUserCase& each, std::ostream* out) { *out << each.name; }

class LanguageSwitchByAnotherUser : public testing::TestWithParam<OtherUserCase> {};

TEST_P(LanguageSwitchByAnotherUser, ChangesOnlyAFileThatUserMayWriteAndKeepsItsOwner) {
  if (::geteuid() != 0) GTEST_SKIP() << "needs root to run QX as another user";
  const OtherUserCase& c = GetParam();
  ScratchDir dir;
  ASSERT_EQ(::chmod(dir.path().c_str(), 0777), 0);
  const std::string program = front_test::program_copy(dir.path());
  ASSERT_EQ(::chown(program.c_str(), c.owner, c.owner), 0);
  ASSERT_EQ(::chmod(program.c_str(), 0755), 0);
  const std::string before = front_test::read_file(program);
  const std::string nobody = std::to_string(NOBODY);
  QxEnded run = front_test::run("/usr/bin/setpriv",
                                 {"--reuid=" + nobody, "--regid=" + nobody, "--clear-groups", program, "/e"},
                                 dir.path());
  EXPECT_EQ(run.output, c.message + MENU_LEFT_ENGLISH);
  EXPECT_EQ(front_test::read_file(program) != before, c.changed);
  EXPECT_EQ(stat_of(program).st_uid, c.owner);
  EXPECT_EQ(stat_of(program).st_gid, c.owner);
  EXPECT_EQ(stat_of(program).st_mode & 07777, 0755u);
  EXPECT_EQ(names_in(dir.path()), std::vector<std::string>{"QX.COM"});
}

INSTANTIATE_TEST_SUITE_P(Owners, LanguageSwitchByAnotherUser,
                         testing::Values(OtherUserCase{"OwnedByRoot", 0, PROTECTED_ENGLISH, false},
                                         OtherUserCase{"OwnedByTheUser", NOBODY, "English installed\r\n", true}),
                         [](const testing::TestParamInfo<OtherUserCase>& each) { return std::string(each.param.name); });

TEST(LanguageSwitch, MissingProgramFileChangesThisRunOnly) {
  ScratchDir dir;
  ScratchDir elsewhere;
  const std::string program = front_test::program_copy(dir.path());
  QxEnded run = front_test::run(program, {"/e"}, elsewhere.path());
  EXPECT_EQ(run.output, NOT_HERE_ENGLISH + MENU_LEFT_ENGLISH);
  EXPECT_EQ(bad_switch_text(program, dir.path()), "Option nicht gültig");
  // A directory of that name is no program file, and it is not written.
  ASSERT_EQ(::mkdir((elsewhere / "QX.COM").c_str(), 0755), 0);
  EXPECT_EQ(front_test::run(program, {"/e"}, elsewhere.path()).output, PROTECTED_ENGLISH + MENU_LEFT_ENGLISH);
}

// The language changes before the switches are checked: the complaint comes
// in the new language.
TEST(LanguageSwitch, ChangeComesBeforeTheCombinationCheck) {
  ScratchDir dir;
  const std::string program = front_test::program_copy(dir.path());
  QxEnded run = front_test::run(program, {"/f", "/t/r"}, dir.path());
  EXPECT_EQ(run.output.substr(0, run.output.find("Transfert de")),
            "Français installé\r\nCombinaison invalide de paramètres\r\n\r\n");
  EXPECT_EQ(run.exit_code, 255);
}

// A link named QX.COM leads to the program file that is changed.
TEST(LanguageSwitch, LinkedProgramFileIsChangedThroughTheLink) {
  ScratchDir dir;
  ScratchDir work;
  const std::string program = front_test::program_copy(dir.path());
  ASSERT_EQ(::symlink(program.c_str(), (work / "QX.COM").c_str()), 0);
  EXPECT_EQ(front_test::run(program, {"/e"}, work.path()).output, "English installed\r\n" + MENU_LEFT_ENGLISH);
  struct stat link {};
  ASSERT_EQ(::lstat((work / "QX.COM").c_str(), &link), 0);
  EXPECT_TRUE(S_ISLNK(link.st_mode));
  EXPECT_EQ(bad_switch_text(program, dir.path()), "Switch not understood");
}

}  // namespace
