#include "platform/dos/short_names.h"

#include <gtest/gtest.h>

#include <algorithm>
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
  const Case cases[] = {
      {{"README.TXT", "readme.txt"}, {"README.TXT", "README~1.TXT"}},
      {{"ReadMe.Txt"}, {"README.TXT"}},
      {{"café.txt"}, {"CAFE.TXT"}},
      {{"My Long Name.html"}, {"MYLONG~1.HTM"}},
      {{".bashrc"}, {"BASHRC~1"}},
      {{"a.b.c"}, {"AB~1.C"}},
      {{"README."}, {"README~1"}},
      {{"a+b=c.txt"}, {"A_B_C~1.TXT"}},
      {{"x*?.t:t"}, {"X__~1.T_T"}},
      {{"..."}, {"_~1"}},
      // Characters without a code-page-437 form: the name is never taken as it is.
      {{"中国.txt", "日本.txt"}, {"__~1.TXT", "__~2.TXT"}},
      {{"verylongname1.txt", "verylongname2.txt"}, {"VERYLO~1.TXT", "VERYLO~2.TXT"}},
      // A valid name keeps its own even when a long one sorts before it.
      {{"Abcdefgh.html", "abcdef~1.htm"}, {"ABCDEF~2.HTM", "ABCDEF~1.HTM"}},
  };
  for (const Case& c : cases) {
    ASSERT_TRUE(std::is_sorted(c.linux_names.begin(), c.linux_names.end()));
    EXPECT_EQ(dos::assign_short_names(c.linux_names), c.dos_names) << c.linux_names.front();
  }
}

TEST(ShortNames, ManyAlikeNamesStayUniqueValidAndShort) {
  std::vector<std::string> names;
  for (int i = 0; i < 150; ++i) names.push_back("Quarterly report " + std::to_string(i) + ".xlsx");
  names.push_back("QUARTE~1.XLS");
  names.push_back("quarte~5.xls");
  std::sort(names.begin(), names.end());
  const std::vector<std::string> dos_names = dos::assign_short_names(names);
  ASSERT_EQ(dos_names.size(), names.size());
  EXPECT_EQ(std::set<std::string>(dos_names.begin(), dos_names.end()).size(), names.size());
  for (const std::string& name : dos_names) {
    EXPECT_LE(name.size(), 12u) << name;
    EXPECT_TRUE(dos::is_valid_short_name(name)) << name;
  }
  // The two valid names keep theirs; numbers past 9 shorten the base.
  const auto dos_name_of = [&](const std::string& linux_name) {
    return dos_names[std::find(names.begin(), names.end(), linux_name) - names.begin()];
  };
  EXPECT_EQ(dos_name_of("QUARTE~1.XLS"), "QUARTE~1.XLS");
  EXPECT_EQ(dos_name_of("quarte~5.xls"), "QUARTE~5.XLS");
  EXPECT_EQ(dos_name_of("Quarterly report 0.xlsx"), "QUARTE~2.XLS");
  EXPECT_EQ(std::count(dos_names.begin(), dos_names.end(), "QUART~10.XLS"), 1);
  EXPECT_EQ(std::count(dos_names.begin(), dos_names.end(), "QUAR~100.XLS"), 1);
}

}  // namespace
