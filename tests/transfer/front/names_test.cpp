// Names prepared the DOS way, the merge of a destination pattern, and the
// walk over the PC files of a real directory.
#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <cstring>
#include <map>

#include "platform/dos/dos_codes.h"
#include "tests/transfer/front/front_support.h"
#include "transfer/names/names.h"

namespace {

using namespace qx;
using front_test::ScratchDir;

TEST(MergeName, DerivesTheDestinationLikeACopy) {
  const std::vector<std::tuple<const char*, const char*, const char*>> cases = {
      {"*.*", "LETTER.DOC", "LETTER.DOC"}, {"*.BAK", "LETTER.DOC", "LETTER.BAK"},
      {"NEW.TXT", "LETTER.DOC", "NEW.TXT"}, {"????????.???", "AB.C", "AB.C"},
      {"X*.*", "ABC.D", "XBC.D"},           {"A?????.*", "LETTER.DOC", "AETTER.DOC"},
      {"*", "LETTER.DOC", "LETTER"},         {"*.*", "README", "README."},
      {"???.TXT", "AB", "AB"},               {"??", "LETTER.DOC", "LE"},
      {"", "LETTER.DOC", ""},                {"*.*", "", "."},
  };
  for (const auto& [pattern, name, result] : cases) {
    // Filled beforehand so that an empty result passes only if the terminator is really written.
    char out[80] = "garbage";
    EXPECT_TRUE(merge_name(pattern, name, out, sizeof out));
    EXPECT_STREQ(out, result) << pattern << " on " << name;
  }
}

TEST(MergeName, ReportsAResultWithoutRoomAndStaysInside) {
  // Eight bytes hold seven characters and the terminator: LETTER.DOC is cut to "LETTER." and
  // reported, while ABC.DEF fits exactly.
  char out[8];
  EXPECT_FALSE(merge_name("*.*", "LETTER.DOC", out, sizeof out));
  EXPECT_STREQ(out, "LETTER.");
  EXPECT_TRUE(merge_name("*.*", "ABC.DEF", out, sizeof out));
  EXPECT_STREQ(out, "ABC.DEF");
}

// A Linux path written the DOS way.
std::string dos_path(const std::string& linux_path) {
  // Changes the separators and adds the drive but keeps the case, so /tmp/a becomes C:\tmp\a;
  // folding is left to upper or to prepare_name.
  std::string out = "C:";
  for (char c : linux_path) out += c == '/' ? '\\' : c;
  return out;
}

std::string upper(std::string text) {
  // toupper is undefined for negative values, which a plain char above 127 can have.
  for (char& c : text) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  return text;
}

// name_part is the index in full where the last component starts: in C:\DOCS\*.TXT it is 8, just
// after the second backslash.
struct Prepared {
  std::string name;
  bool on_pc;
  std::string full;
  std::size_t name_part;
};

class PrepareName : public ::testing::Test {
 protected:
  void SetUp() override {
    // A real directory and a real file, both in lower case: only the directory may gain *.* when
    // named, and it must be found although the name is folded to upper case.
    ASSERT_EQ(::mkdir((dir / "docs").c_str(), 0755), 0);
    front_test::write_file(dir / "letter.doc", "x");
    base = upper(dos_path(dir.path()));
  }
  ScratchDir dir;
  std::string base;  // the scratch directory as a DOS path, folded
};

TEST_F(PrepareName, FoldsCutsAndCompletesNames) {
  // A name ends at its first space or tab, and an accented letter folds to its plain capital (\x82
  // is é in code page 437). A name that is empty or ends in a colon or backslash gains *.*. On the
  // PC an existing directory gains \*.* too, but do?s stays a pattern although it would match
  // docs.
  const std::vector<Prepared> cases = {
      {"", true, "*.*", 0},
      {"A:", false, "A:*.*", 2},
      {"\\DOCS\\", false, "\\DOCS\\*.*", 6},
      {"c:\\docs\\*.txt", true, "C:\\DOCS\\*.TXT", 8},
      {"caf\x82.txt", true, "CAFE.TXT", 0},
      {"caf\x82.txt", false, "CAFE.TXT", 0},
      {"C:\\DOCS\\*.* extra", true, "C:\\DOCS\\*.*", 8},
      {"my file.txt", false, "MY", 0},
      {"b:\\x\tz", false, "B:\\X", 3},
      // The directory test on the PC only.
      {base + "\\docs", true, base + "\\DOCS\\*.*", base.size() + 6},
      {base + "\\docs", false, base + "\\DOCS", base.size() + 1},
      {base + "\\Letter.Doc", true, base + "\\LETTER.DOC", base.size() + 1},
      {base + "\\nothing", true, base + "\\NOTHING", base.size() + 1},
      {base + "\\do?s", true, base + "\\DO?S", base.size() + 1},
      {base, true, base + "\\*.*", base.size() + 1},
  };
  for (const Prepared& c : cases) {
    SCOPED_TRACE(c.name + (c.on_pc ? " on the PC" : " on the handheld"));
    char buffer[160] = {};
    c.name.copy(buffer, sizeof buffer - 1);
    NameSpec name_view;
    prepare_name(buffer, sizeof buffer, name_view, c.on_pc);
    EXPECT_EQ(name_view.full, buffer);
    EXPECT_EQ(std::string(name_view.full), c.full);
    EXPECT_EQ(name_view.name_part, c.name_part);
    EXPECT_TRUE(name_view.fits);
  }
}

// A name of 78 characters may have no room for its completion: it never
// passes its buffer, and it is marked unusable.
TEST_F(PrepareName, NamesWithoutRoomAreMarked) {
  // 78 characters in all. Completing it with *.* would take 81, more than the 79-byte buffer
  // holds, so the name stays as typed.
  const std::string directory = std::string(77, 'D') + "\\";
  char remote[79] = {};
  directory.copy(remote, 78);
  NameSpec name_view;
  prepare_name(remote, sizeof remote, name_view, false);
  EXPECT_FALSE(name_view.fits);
  EXPECT_EQ(std::string(remote), directory);

  char pc[160] = {};
  directory.copy(pc, 78);
  // This buffer has room, so the completion is written, yet the name is still marked: the limit is
  // on the length of the name, not only on the buffer.
  prepare_name(pc, sizeof pc, name_view, true);
  EXPECT_FALSE(name_view.fits);
  EXPECT_EQ(std::string(pc), directory + "*.*");

  char plain[79] = {};
  std::string(78, 'F').copy(plain, 78);
  // 78 characters with nothing to complete are still allowed.
  prepare_name(plain, sizeof plain, name_view, false);
  EXPECT_TRUE(name_view.fits);
}

class PcFileWalk : public ::testing::Test {
 protected:
  // Only five of these entries should be visited: Letter.doc, README, the long name, readonly.txt
  // and link.txt. The hidden file, the pipe, the directory and the file inside it must not appear.
  void SetUp() override {
    front_test::write_file(dir / "Letter.doc", "letter");
    front_test::write_file(dir / "README", "readme");
    front_test::write_file(dir / "A very long name.txt", "long");
    front_test::write_file(dir / "readonly.txt", "ro", 0444);
    front_test::write_file(dir / ".hidden", "hidden");
    ASSERT_EQ(::mkfifo((dir / "pipe").c_str(), 0644), 0);
    ASSERT_EQ(::mkdir((dir / "sub").c_str(), 0755), 0);
    front_test::write_file(dir / "sub/inner.txt", "inner");
    // The target is relative to the link's own directory, so it resolves wherever the test runs.
    ASSERT_EQ(::symlink("Letter.doc", (dir / "link.txt").c_str()), 0);
    base = dos_path(dir.path());
  }

  // The names the walk visits for the name typed, with their attributes.
  std::map<std::string, std::uint8_t> visit(const std::string& typed, int* result = nullptr) {
    typed.copy(buffer, sizeof buffer - 1);
    prepare_name(buffer, sizeof buffer, name_view, true);
    std::map<std::string, std::uint8_t> seen;
    // Each visit returns 2 and the walk adds the results up, so five files give 10 and a skipped
    // or repeated file shows in the sum.
    int sum = for_each_pc_file(name_view, [&](const char* full, const dos::FindData& found) {
      // The path handed over is the typed directory part, up to name_part, followed by the name
      // found.
      EXPECT_EQ(std::string(full), std::string(buffer, name_view.name_part) + found.name);
      seen[found.name] = found.attribute;
      return 2;
    });
    if (result != nullptr) *result = sum;
    return seen;
  }

  ScratchDir dir;
  std::string base;
  char buffer[160] = {};
  NameSpec name_view;
};

TEST_F(PcFileWalk, VisitsNormalAndReadOnlyFilesOnly) {
  int sum = 0;
  std::map<std::string, std::uint8_t> seen = visit(base, &sum);
  ASSERT_EQ(seen.size(), 5u);
  EXPECT_EQ(sum, 10);
  EXPECT_TRUE(seen.count("LETTER.DOC"));
  EXPECT_TRUE(seen.count("README"));
  EXPECT_TRUE(seen.count("LINK.TXT"));  // the link is followed to its file
  ASSERT_TRUE(seen.count("READONLY.TXT"));
  EXPECT_TRUE(seen["READONLY.TXT"] & dos::ATTR_READ_ONLY);
  // The long name is seen under its short name.
  std::string short_name;
  // The long name is recognised by its ~; the number after it is not checked.
  for (const auto& [name, attribute] : seen)
    if (name.find('~') != std::string::npos) short_name = name;
  EXPECT_EQ(short_name.substr(0, 4), "AVE~");
  EXPECT_EQ(short_name.substr(short_name.size() - 4), ".TXT");
}

TEST_F(PcFileWalk, PatternsAndMissingPaths) {
  int sum = -1;
  // The three are readonly.txt, link.txt and the long name, which matches through its short form;
  // sub\inner.txt is not reached.
  EXPECT_EQ(visit(base + "\\*.txt", &sum).size(), 3u);
  EXPECT_EQ(visit(base + "\\letter.*").size(), 1u);
  EXPECT_TRUE(visit(base + "\\*.xyz", &sum).empty());
  // No match in an existing directory is 0, not an error, even for a hidden file named exactly. A
  // missing directory gives a negative result instead.
  EXPECT_EQ(sum, 0);
  EXPECT_TRUE(visit(base + "\\.hidden", &sum).empty());
  EXPECT_EQ(sum, 0);
  EXPECT_TRUE(visit(base + "\\nowhere\\*.*", &sum).empty());
  EXPECT_EQ(sum, -3);
}

TEST_F(PcFileWalk, NegativeVisitStopsTheWalk) {
  std::string typed = base + "\\*.*";
  typed.copy(buffer, sizeof buffer - 1);
  prepare_name(buffer, sizeof buffer, name_view, true);
  int calls = 0;
  // The first visit returns 1 and the second -7. The walk returns -7 itself, not the sum -6, and
  // makes no third call.
  EXPECT_EQ(for_each_pc_file(name_view, [&](const char*, const dos::FindData&) { return ++calls == 2 ? -7 : 1; }), -7);
  EXPECT_EQ(calls, 2);
}

struct PairCase {
  std::string destination;
  std::vector<std::string> expected;  // empty: the destination does not fit
};

TEST_F(PcFileWalk, DestinationsAreMergedForEveryFile) {
  // 73 characters. With a backslash and *.* the name has 77 and still fits, but merging in
  // LETTER.DOC makes 74 + 10 = 84. With 74 D's the directory alone fills all 78, so its completion
  // already fails.
  const std::string long_dir = "B:\\" + std::string(70, 'D');
  const std::vector<PairCase> cases = {
      {"B:\\", {"B:\\LETTER.DOC"}},
      {"*.bak", {"LETTER.BAK"}},
      {"new.txt", {"NEW.TXT"}},
      {"b:\\x\\?.*", {"B:\\X\\L.DOC"}},
      {"ABCDEFGHIJ.KLMNO", {}},        // a saved pattern of more than 14 characters
      {long_dir + "\\", {}},           // the merged name passes 78 characters
      {"B:\\" + std::string(74, 'D') + "\\", {}},  // no room for "*.*" in the name
  };
  for (const PairCase& c : cases) {
    SCOPED_TRACE(c.destination);
    char source[160] = {};
    (base + "\\letter.doc").copy(source, sizeof source - 1);
    // 78 characters and the terminator, the size that the limits in the cases rest on.
    char destination[79] = {};
    c.destination.copy(destination, sizeof destination - 1);
    NameSpec from, to;
    prepare_name(source, sizeof source, from, true);
    prepare_name(destination, sizeof destination, to, false);
    std::vector<std::string> seen;
    bool all_fit = true;
    int sum = for_each_pc_file_to(from, to, [&](const PcFilePair& pair) {
      EXPECT_EQ(std::string(pair.source), upper(base) + "\\LETTER.DOC");
      all_fit = all_fit && pair.destination_fits;
      seen.push_back(pair.destination);
      return 1;
    });
    // The callback runs even when the destination does not fit, so it must look at
    // destination_fits before it uses the name.
    EXPECT_EQ(sum, 1);
    if (c.expected.empty()) {
      EXPECT_FALSE(all_fit);
    } else {
      EXPECT_TRUE(all_fit);
      EXPECT_EQ(seen, c.expected);
    }
  }
}

}  // namespace
