/*
 * Resolves DOS names against real scratch directories and compares the Linux path, the existence
 * flag and the split-off last part with what is expected. Relative names depend on the process's
 * current directory, so an InDirectory object is set up before such a name is resolved and stays
 * alive through the checks. The root tests need no scratch files and use the host's own root
 * directory.
 */
#include <gtest/gtest.h>

#include "platform/dos/dos_codes.h"
#include "platform/dos/dos_path.h"
#include "tests/support/scratch_dir.h"

namespace {

class DosPath : public ::testing::Test {
 protected:
  // The names are stored in mixed case, so a match shows that the stored spelling came back and
  // not the spelling that was asked for.
  void SetUp() override {
    scratch.dir("Docs");
    scratch.dir("Docs/Letters");
    scratch.file("Docs/Letters/note.txt");
    scratch.file("README");
    scratch.file("LongFileName");
    scratch.file("file.txt");
    scratch.file("café.txt");
    scratch.file("日本.txt");
    scratch.dir("Mixed Case Dir");
    scratch.file("Mixed Case Dir/inside");
  }
  test_support::ScratchDir scratch;
};

TEST_F(DosPath, ResolvesDrivesAbsoluteAndRelativeNames) {
  const test_support::InDirectory in(scratch.path());
  const std::string root = test_support::dos_path_of(scratch.path());
  struct Case {
    std::string dos_path;
    int result;
    std::string linux_path;  // relative to the scratch directory; "" for no result
    bool exists;
  };
  // The rows with result 0 and exists false are new names in a directory that is there: "NEW."
  // loses its empty extension and gives "NEW". A missing directory on the way is an error instead,
  // even when the last part names a real file.
  const Case cases[] = {
      {"file.txt", 0, "file.txt", true},
      {"C:file.txt", 0, "file.txt", true},
      {"z:FILE.TXT", 0, "file.txt", true},
      {"DOCS\\LETTERS\\NOTE.TXT", 0, "Docs/Letters/note.txt", true},
      {"docs/letters/note.txt", 0, "Docs/Letters/note.txt", true},
      {"docs\\letters\\..\\Letters\\.\\note.txt", 0, "Docs/Letters/note.txt", true},
      {root + "\\DOCS\\LETTERS\\NOTE.TXT", 0, "Docs/Letters/note.txt", true},
      {"DOCS\\LETTERS\\..\\..\\README", 0, "README", true},
      {"README.", 0, "README", true},
      {"readme", 0, "README", true},
      // A long name without an extension, as a merge with "*.*" gives it.
      {"LONGFILENAME.", 0, "LongFileName", true},
      {"longfilename", 0, "LongFileName", true},
      {"NEWLONGNAME.", 0, "NEWLONGNAME", false},
      {"CAFE.TXT", 0, "café.txt", true},
      {"caf\x82.txt", 0, "café.txt", true},
      {"__~N00S.TXT", 0, "日本.txt", true},
      {"__.TXT", 0, "__.TXT", false},  // what lost characters is reached by its short name only
      {"MIX~J4T8\\INSIDE", 0, "Mixed Case Dir/inside", true},
      {"mixed case dir\\inside", 0, "Mixed Case Dir/inside", true},
      {"DOCS\\", 0, "Docs", true},
      {"DOCS\\LETTERS\\..", 0, "Docs", true},
      {"NEW.TXT", 0, "NEW.TXT", false},
      {"NEW.", 0, "NEW", false},
      {"\x82t\x82.txt", 0, "été.txt", false},
      {"NOPE\\X.TXT", dos::DOS_PATH_NOT_FOUND, "", false},
      {"FILE.TXT\\X", dos::DOS_PATH_NOT_FOUND, "", false},
      {"DOCS\\NOPE\\LETTERS\\NOTE.TXT", dos::DOS_PATH_NOT_FOUND, "", false},
      {"\\nonexistent-qx-dir\\X", dos::DOS_PATH_NOT_FOUND, "", false},
  };
  for (const Case& c : cases) {
    dos::ResolvedPath resolved;
    EXPECT_EQ(dos::resolve_dos_path(c.dos_path, resolved), c.result) << c.dos_path;
    // After an error the resolved path is left unchecked, so the last two fields of those rows are
    // placeholders.
    if (c.result != 0) continue;
    EXPECT_EQ(resolved.linux_path, scratch / c.linux_path) << c.dos_path;
    EXPECT_EQ(resolved.exists, c.exists) << c.dos_path;
  }
}

// A name given in full names the file of that name, in any case of a to z,
// before any whose accents fold onto it.
TEST(DosPathNames, APlainNameNamesItsOwnFileBeforeAnAccentedOne) {
  test_support::ScratchDir scratch;
  for (const char* name : {"Résumé.doc", "resume.doc", "Résumé-final-version.doc", "resume-final-version.doc",
                           "Über-long-name.txt", "uber-long-NAME.txt"}) {
    scratch.file(name);
  }
  const test_support::InDirectory in(scratch.path());
  // The last literal is split after \x9A because b and e are hex digits and would otherwise be
  // read into the escape.
  const std::pair<const char*, const char*> cases[] = {
      {"RESUME.DOC", "resume.doc"},
      {"resume.doc", "resume.doc"},
      {"RESUME-FINAL-VERSION.DOC", "resume-final-version.doc"},
      {"UBER-LONG-NAME.TXT", "uber-long-NAME.txt"},
      {"\x9A" "ber-long-name.txt", "Über-long-name.txt"},  // its own name, given as it is
  };
  for (const auto& [given, linux_name] : cases) {
    dos::ResolvedPath resolved;
    ASSERT_EQ(dos::resolve_dos_path(given, resolved), 0) << given;
    EXPECT_TRUE(resolved.exists) << given;
    EXPECT_EQ(resolved.linux_path, scratch / linux_name) << given;
  }
}

TEST_F(DosPath, SplitsOffTheFinalComponent) {
  // Starting in Docs, ".." leads up to the scratch directory and "Docs\letters" down again, so the
  // result is right only if the relative start and the stored case are both honoured.
  const test_support::InDirectory in(scratch.path() + "/Docs");
  dos::ResolvedPath resolved;
  ASSERT_EQ(dos::resolve_dos_path("a:..\\Docs\\letters\\*.TXT", resolved), 0);
  EXPECT_EQ(resolved.linux_dir, scratch / "Docs/Letters");
  EXPECT_EQ(resolved.final_part, "*.TXT");
  // The pattern would match note.txt, yet exists stays false: the final part is handed back as
  // text and not searched for.
  EXPECT_FALSE(resolved.exists);
}

TEST(DosPathRoot, BackslashIsTheRootAndDotDotStopsThere) {
  for (const char* name : {"\\", "C:\\", "\\..\\..", "c:\\.\\"}) {
    dos::ResolvedPath resolved;
    ASSERT_EQ(dos::resolve_dos_path(name, resolved), 0) << name;
    EXPECT_EQ(resolved.linux_path, "/") << name;
    EXPECT_TRUE(resolved.exists) << name;
  }
  dos::ResolvedPath resolved;
  // The stored name is in small letters, so this needs a host with /tmp.
  ASSERT_EQ(dos::resolve_dos_path("\\TMP", resolved), 0);
  EXPECT_EQ(resolved.linux_path, "/tmp");
}

}  // namespace
