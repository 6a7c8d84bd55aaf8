/*
 * Checks pattern matching on names that are already in 8.3 form, and the separate test for whether
 * a name is a pattern at all. The base and the extension are matched apart, which explains most
 * results in the table.
 */
#include <gtest/gtest.h>

#include "platform/dos/dos_wildcards.h"

namespace {

TEST(DosWildcard, MatchesAsDosMatchesEightDotThreeNames) {
  struct Case {
    const char* pattern;
    const char* name;
    bool matches;
  };
  // A pattern without a stop has an empty extension, so "*" matches README but not README.TXT,
  // while "*.*" matches both. In "A*B.*" the star takes the rest of the base, so the B is not
  // compared and ACC.TXT matches.
  const Case cases[] = {
      {"*.*", "README.TXT", true},  {"*.*", "README", true},      {"*.*", ".", true},
      {"*.*", "..", true},          {"*", "README", true},        {"*", "README.TXT", false},
      {"*.", "README", true},       {"*.", "README.TXT", false},  {"*.TXT", "README.TXT", true},
      {"*.txt", "README.TXT", true}, {"*.TXT", "README.DOC", false}, {"*.TXT", ".", false},
      {"R*", "README", true},       {"R*", "README.TXT", false},  {"R*.*", "README.TXT", true},
      {"X*.*", "README.TXT", false}, {"?EADME.TXT", "README.TXT", true},
      // "?" is one character, or none at the end of its part.
      {"READ?.TXT", "READ.TXT", true}, {"READ??.TXT", "READ.TXT", true},
      {"REA?E.TXT", "READ.TXT", false}, {"?.TXT", "AB.TXT", false}, {"??.TXT", "A.TXT", true},
      {"*.T?", "A.TXT", false},     {"*.T??", "A.TXT", true},     {"*.T?", "A.T", true},
      {"*.???", "README", true},    {"????????.???", "AB.C", true},
      // "*" fills the rest of its part; what follows it there is ignored.
      {"A*B.*", "ACC.TXT", true},   {"*A.TXT", "B.TXT", true},
      {"README.TXT", "README.TXT", true}, {"README.", "README", true}, {"README", "README.TXT", false},
      {"\x90T\x90.TXT", "ETE.TXT", true},  // É folds to E
      {"*.*", "", false},           {"", "README", false},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(dos::dos_name_matches(c.pattern, c.name), c.matches) << c.pattern << " " << c.name;
  }
}

TEST(DosWildcard, PatternOnlyWithQuestionMarkOrStar) {
  EXPECT_TRUE(dos::has_wildcard("*.TXT"));
  EXPECT_TRUE(dos::has_wildcard("A?"));
  EXPECT_FALSE(dos::has_wildcard("README.TXT"));
  // Generated short names contain "_" and "~", so these must count as plain characters.
  EXPECT_FALSE(dos::has_wildcard("_~1.TXT"));
}

}  // namespace
