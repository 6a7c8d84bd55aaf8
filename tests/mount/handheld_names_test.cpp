// The names between the mount and the handheld.
#include <gtest/gtest.h>

#include "mount/handheld_names.h"

namespace {

// One row of the name table; a null handheld selects the refusal branch in the test below, other
// values must match byte for byte.
struct NameCase {
  // Becomes part of the generated test's name, so it must be unique and hold only letters, digits
  // and underscores.
  const char* label;
  const char* given;
  const char* handheld;  // nullptr: the handheld cannot hold it
};

// GoogleTest finds this by argument-dependent lookup, so it has to stay in NameCase's namespace.
void PrintTo(const NameCase& c, std::ostream* out) { *out << c.label; }

class HandheldNames : public ::testing::TestWithParam<NameCase> {};

TEST_P(HandheldNames, AreFoldedOrRefusedNeverChanged) {
  const NameCase& c = GetParam();
  const std::optional<std::string> name = qx_mount::handheld_name(c.given);
  if (c.handheld == nullptr) {
    // The message is evaluated only on failure, when name holds a value, so an empty optional is
    // not dereferenced here.
    EXPECT_FALSE(name.has_value()) << *name;
  } else {
    // ASSERT leaves the test before the dereference that follows.
    ASSERT_TRUE(name.has_value());
    EXPECT_EQ(*name, c.handheld);
  }
}

// LONGERNAME has ten characters where the base may have eight, and TEXT four where the extension
// may have three. The literal before B.TXT is split because a hex escape takes in every hex digit
// after it, and B is one.
INSTANTIATE_TEST_SUITE_P(
    Cases, HandheldNames,
    ::testing::Values(NameCase{"plain", "README.TXT", "README.TXT"}, NameCase{"small_letters", "notes.txt", "NOTES.TXT"},
                      NameCase{"no_extension", "MAKEFILE", "MAKEFILE"},
                      NameCase{"small_accent_folding_would_drop", "caf\xC3\xA9.txt", nullptr},
                      NameCase{"capital_accent_folding_would_drop", "\xC3\x84" "B.TXT", nullptr},
                      NameCase{"base_too_long", "LONGERNAME.TXT", nullptr},
                      NameCase{"extension_too_long", "A.TEXT", nullptr}, NameCase{"two_dots", "A.B.C", nullptr},
                      NameCase{"blank", "A B.TXT", nullptr}, NameCase{"plus", "A+B.TXT", nullptr},
                      NameCase{"wildcard", "A*.TXT", nullptr}, NameCase{"control", "A\x01.TXT", nullptr},
                      NameCase{"euro_outside_code_page", "\xE2\x82\xAC.TXT", nullptr},
                      NameCase{"empty_base", ".TXT", nullptr}, NameCase{"empty", "", nullptr}),
    [](const ::testing::TestParamInfo<NameCase>& param_info) { return std::string(param_info.param.label); });

TEST(ShownNames, AreUtf8) {
  EXPECT_EQ(qx_mount::shown_name("README.TXT"), "README.TXT");
  // The single byte 0x90 comes out as C3 89, the UTF-8 form of É.
  EXPECT_EQ(qx_mount::shown_name("CAF\x90.TXT"), "CAF\xC3\x89.TXT");
}

// What qx /r refuses to fetch is neither shown nor ever sent back: paths
// that reach out of the folder on the handheld's side, drives, control
// bytes that would reach a terminal, names the handheld cannot hold.
TEST(ShownNames, ThatQxRefusesToFetchAreLeftOut) {
  // The length 7 keeps the NUL inside the string; without it the name would end after A. The name
  // index.php fits 8.3 but is in small letters, which handheld_name folds and shown_name refuses.
  for (const std::string& name : {std::string(), std::string("."), std::string(".."), std::string("..\\..\\EVIL1.TXT"),
                                 std::string("\\tmp\\ABS.TXT"), std::string("C:EVIL4.TXT"), std::string("A/B"),
                                 std::string("A\x1B[2J.TXT"), std::string("A B.TXT"), std::string("A\0B.TXT", 7),
                                 std::string("index.php"), std::string(".BASHRC"), std::string("LONGERNAME.TXT")}) {
    EXPECT_FALSE(qx_mount::shown_name(name).has_value()) << name;
  }
}

TEST(NameKeys, AreOneForEveryCaseButNotForAccents) {
  EXPECT_EQ(qx_mount::name_key("notes.txt"), qx_mount::name_key("NOTES.TXT"));
  EXPECT_NE(qx_mount::name_key("NOTES.TXT"), qx_mount::name_key("NOTES.TX"));
  // If accents were dropped, Ä would fall together with A here, and é with E on the next line.
  EXPECT_NE(qx_mount::name_key("\xC3\x84" "B.TXT"), qx_mount::name_key("AB.TXT"));
  EXPECT_NE(qx_mount::name_key("caf\xC3\xA9.txt"), qx_mount::name_key("CAFE.TXT"));
}

}  // namespace
