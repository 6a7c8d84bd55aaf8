#include "platform/dos/short_names.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <set>
#include <string>
#include <vector>

namespace {

TEST(ShortNames, ValidEightDotThree) {
  struct Case {
    const char* name;
    bool valid;
  };
  const Case cases[] = {
      {"README", true},    {"README.TXT", true},  {"A.B", true},          {"12345678.123", true},
      {"A~1", true},       {"\x91X.$$$", true},   {"_-!#&'()", true},     {"", false},
      {"123456789", false}, {"A.1234", false},    {".TXT", false},        {"README.", false},
      {"A.B.C", false},    {"MY FILE", false},    {"A\tB", false},        {"A\x7F", false},
      {"A+B", false},      {"A,B", false},        {"A;B", false},         {"A=B", false},
      {"A[B", false},      {"A]B", false},        {"A*", false},          {"A?", false},
      {"A<B", false},      {"A>B", false},        {"A|B", false},         {"A\"B", false},
      {"A/B", false},      {"A\\B", false},       {"A:B", false},
  };
  for (const Case& c : cases) EXPECT_EQ(dos::is_valid_short_name(c.name), c.valid) << c.name;
}

TEST(ShortNames, NamesOfOneDirectory) {
  struct Case {
    std::vector<std::string> linux_names;  // in byte order
    std::vector<std::string> dos_names;
  };
  // A generated name: up to three characters of the base, "~", four of the
  // hash of the whole Linux name, up to three of the extension. The hashes
  // are pinned: a handheld may keep a short name from one run to the next.
  const Case cases[] = {
      {{"README.TXT", "readme.txt"}, {"README.TXT", "REA~1QIR.TXT"}},
      {{"ReadMe.Txt"}, {"README.TXT"}},
      // A name that is an 8.3 name only once its accents are folded away never
      // owns the plain name, whether or not a plain file has it.
      {{"café.txt"}, {"CAF~FUCS.TXT"}},
      {{"AB.TXT", "ÄB.TXT"}, {"AB.TXT", "AB~MTIP.TXT"}},
      {{"Résumé.doc", "resume.doc"}, {"RES~8IN5.DOC", "RESUME.DOC"}},
      // In capitals a name owns its 8.3 name before any other case of it does.
      {{"README.TXT", "ReadMe.Txt", "readme.txt"}, {"README.TXT", "REA~1LD5.TXT", "REA~1QIR.TXT"}},
      {{"ReadMe.Txt", "readme.txt"}, {"README.TXT", "REA~1QIR.TXT"}},
      {{"My Long Name.html"}, {"MYL~D8GR.HTM"}},
      {{".bashrc"}, {"BAS~OD15"}},
      {{"a.b.c"}, {"AB~V3LS.C"}},
      {{"README."}, {"REA~BT0I"}},
      {{"a+b=c.txt"}, {"A_B~NJUU.TXT"}},
      {{"x*?.t:t"}, {"X__~K584.T_T"}},
      {{"..."}, {"_~P076"}},
      // Characters without a code-page-437 form: the name is never taken as it is.
      {{"中国.txt", "日本.txt"}, {"__~9HLH.TXT", "__~N00S.TXT"}},
      {{"verylongname1.txt", "verylongname2.txt"}, {"VER~12IV.TXT", "VER~SDB0.TXT"}},
      // A valid name keeps its own, even the one that a long name's first hash
      // gives: the long name then gets its next hash.
      {{"Abcdefgh.html"}, {"ABC~C4D9.HTM"}},
      {{"Abcdefgh.html", "abc~c4d9.htm"}, {"ABC~NFEG.HTM", "ABC~C4D9.HTM"}},
  };
  for (const Case& c : cases) {
    ASSERT_TRUE(std::is_sorted(c.linux_names.begin(), c.linux_names.end()));
    EXPECT_EQ(dos::assign_short_names(c.linux_names), c.dos_names) << c.linux_names.front();
  }
}

// The short names of the names of a directory, by Linux name.
std::map<std::string, std::string> short_names_of(std::vector<std::string> names) {
  std::sort(names.begin(), names.end());
  const std::vector<std::string> dos_names = dos::assign_short_names(names);
  std::map<std::string, std::string> by_name;
  for (std::size_t i = 0; i < names.size(); ++i) by_name[names[i]] = dos_names[i];
  return by_name;
}

TEST(ShortNames, AGeneratedNameStaysWithItsFileAsOtherNamesComeAndGo) {
  const std::vector<std::string> before{"report number 1.txt", "report number 2.txt", "zz long name.txt"};
  const auto first = short_names_of(before);
  const std::vector<std::vector<std::string>> afterwards{
      {"report number 0.txt", "report number 1.txt", "report number 2.txt", "zz long name.txt"},
      {"report number 2.txt", "zz long name.txt"},
      {"REP.TXT", "aa long name.txt", "report number 1.txt", "report number 2.txt", "report.txt",
       "zz long name.txt"},
  };
  for (const auto& names : afterwards) {
    const auto now = short_names_of(names);
    for (const std::string& name : before) {
      if (now.count(name) != 0) {
        EXPECT_EQ(now.at(name), first.at(name)) << name << " among " << names.front();
      }
    }
  }
}

TEST(ShortNames, AnOwnedNameStaysWithItsFileWhateverFoldsOntoIt) {
  const std::vector<std::vector<std::string>> folders{
      {"resume.doc"},
      {"Résumé.doc", "resume.doc"},
      {"RÉSUMÉ.DOC", "Résumé.doc", "résumé.doc", "resume.doc", "resumé.doc"},
  };
  for (const auto& names : folders) {
    const auto by_name = short_names_of(names);
    EXPECT_EQ(by_name.at("resume.doc"), "RESUME.DOC") << names.front();
    for (const auto& [name, dos_name] : by_name) {
      if (name != "resume.doc") {
        EXPECT_EQ(dos_name.substr(0, 4), "RES~") << name;
      }
    }
  }
}

TEST(ShortNames, ManyAlikeNamesStayUniqueValidAndShort) {
  std::vector<std::string> names;
  for (int i = 0; i < 3000; ++i) names.push_back("Quarterly report " + std::to_string(i) + ".xlsx");
  const auto by_name = short_names_of(names);
  std::set<std::string> seen;
  for (const auto& [name, dos_name] : by_name) {
    EXPECT_TRUE(seen.insert(dos_name).second) << dos_name << " twice";
    EXPECT_LE(dos_name.size(), 12u) << dos_name;
    EXPECT_TRUE(dos::is_valid_short_name(dos_name)) << dos_name;
    EXPECT_EQ(dos_name.substr(0, 4), "QUA~") << dos_name;
    EXPECT_EQ(dos_name.substr(8), ".XLS") << dos_name;
  }
}

}  // namespace
