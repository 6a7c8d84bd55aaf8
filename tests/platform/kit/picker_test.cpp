/*
 * Runs the directory picker on a real scratch directory with scripted keys and checks what the
 * user saw, what was picked and the returned code. A call to pick installs a recorder that saves
 * the screen before it answers each request for a key, so the listing can be examined after the
 * picker has closed. Once the script runs out the recorder answers Esc, which ends the picker with
 * an empty name. Picked names are resolved back to Linux files and compared by inode, so the tests
 * need not know the scratch directory's DOS path.
 */
#include "platform/kit/picker.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <ctime>
#include <memory>
#include <string>
#include <vector>

#include "platform/dos/dos_codes.h"
#include "platform/dos/dos_path.h"
#include "tests/platform/kit/kit_fixture.h"
#include "tests/support/local_time.h"
#include "tests/support/scratch_dir.h"

namespace {

using kit::KeyKind;
using kit_test::key;

// The checks name the fields and not the values, so the colours may change as long as window,
// alternate, highlight and alternate highlight stay distinct.
const kit::Colours COLOURS{0x07, 0x07, 0x0F, 0x70, 0x0F, 0x78};
constexpr std::uint8_t ALL_ENTRIES = 0x3F;

// Gives 0 when the file cannot be examined. Two missing files would thus compare equal, so one
// side of a comparison should be a file the fixture made.
ino_t inode_of(const std::string& linux_path) {
  struct stat status {};
  return ::stat(linux_path.c_str(), &status) == 0 ? status.st_ino : 0;
}

// The Linux file that QX finds under a DOS path.
ino_t inode_of_dos(const std::string& dos_path) {
  dos::ResolvedPath resolved;
  // Resolving also succeeds for a new name in an existing directory, so the exists flag has to be
  // checked as well.
  if (dos::resolve_dos_path(dos_path, resolved) != 0 || !resolved.exists) return 0;
  return inode_of(resolved.linux_path);
}


bool has_small_letters(const std::string& text) {
  return text.find_first_of("abcdefghijklmnopqrstuvwxyz") != std::string::npos;
}

std::string row_of(const kit::Screen& screen, int row) { return std::string(screen.row_text(row)); }

// The inner text of a picker row (column 2 onward, trailing blanks dropped).
std::string entry_at(const kit::Screen& screen, int row) {
  const std::string text = row_of(screen, row);
  // The search starts at index 1 to pass over the left frame and find the right one. Without a
  // right frame the rest of the row is taken.
  const std::size_t frame = text.find('\xB3', 1);
  std::string inner = text.substr(1, frame == std::string::npos ? std::string::npos : frame - 1);
  // For a blank row find_last_not_of gives npos, and npos + 1 wraps to 0, so the whole text is
  // erased.
  inner.erase(inner.find_last_not_of(' ') + 1);
  return inner;
}

// The last row of the picker's frame.
int bottom_frame_row(const kit::Screen& screen) {
  // Works for a picker whose left frame is in column 1, as pick places it. The cast is needed
  // where char is signed, since 0xD4 would then be negative and never match.
  for (int row = 2; row <= kit::SCREEN_ROWS; ++row) {
    if (static_cast<unsigned char>(screen.row_text(row)[0]) == 0xD4) return row;
  }
  return 0;
}

// A directory of the usual kinds, made the current directory:
//   SUB\ (with inner.txt), b.txt, a.txt, README, Data.Bin, "Long File Name.text".
// Listed, the entries are .., SUB, a.txt, b.txt, data.bin, lon~7h46.tex, readme.
class PickerTest : public kit_test::KitTest {
 protected:
  void SetUp() override {
    KitTest::SetUp();
    scratch_.dir("SUB");
    scratch_.file("SUB/inner.txt", "i");
    scratch_.file("b.txt", "bb");
    scratch_.file("a.txt", "hello!");
    scratch_.file("README", "r");
    scratch_.file("Data.Bin", "12345678");
    scratch_.file("Long File Name.text", "long");
    // Entered last, once the files exist; the masks in the tests are relative to it.
    in_directory_ = std::make_unique<test_support::InDirectory>(scratch_.path());
  }
  void TearDown() override {
    // The base detaches the input first, while input_ still owns it. The directory object is then
    // released before scratch_ is destroyed.
    KitTest::TearDown();
    in_directory_.reset();
  }

  struct Result {
    int code = -1;
    std::string picked;
    std::uint16_t position = 0;
  };
  Result pick(std::string_view mask, std::vector<kit::InputEvent> events, std::uint16_t position = 0,
              std::uint8_t attributes = ALL_ENTRIES, int bottom = 25) {
    // Each call replaces the recorder, so view and list_was_shown speak of the latest call only.
    // The member keeps the recorder alive after the call, because the kit has just a pointer to
    // it.
    input_ = std::make_unique<kit_test::RecordingInput>(std::move(events));
    kit::set_input(input_.get());
    Result result;
    // The position goes both ways: it says where the highlight starts and comes back as the entry
    // picked, counted from 1. With 0 the highlight starts on the first file.
    result.position = position;
    result.code = kit::pick_directory(mask, attributes, 1, 1, bottom, COLOURS, result.picked, result.position);
    return result;
  }
  // The screen as the user saw it before the n-th key.
  const kit::Screen& view(std::size_t n = 0) const { return input_->seen.at(n); }
  // The recorder saves a screen whenever a key is asked for, so no screens means that the picker
  // returned without showing a list.
  bool list_was_shown() const { return !input_->seen.empty(); }
  std::string file(std::string_view name) const { return scratch_ / name; }

  test_support::ScratchDir scratch_;
  std::unique_ptr<test_support::InDirectory> in_directory_;
  std::unique_ptr<kit_test::RecordingInput> input_;
};

TEST_F(PickerTest, ListsDirectoriesFirstInCapitalsThenFilesInSmallLettersEachInNameOrder) {
  const Result result = pick("*.*", {});
  EXPECT_EQ(result.code, kit::PICK_DONE);
  EXPECT_EQ(result.picked, "");  // Esc
  const kit::Screen& seen = view();
  const std::vector<std::string> expected{"..", "SUB", "a.txt", "b.txt", "data.bin", "lon~7h46.tex", "readme"};
  // Row 1 is the top frame, so entry i, counted from 0, stands in row i + 2.
  for (std::size_t i = 0; i < expected.size(); ++i) EXPECT_EQ(entry_at(seen, static_cast<int>(i) + 2), expected[i]);
  EXPECT_EQ(bottom_frame_row(seen), static_cast<int>(expected.size()) + 2) << "one row per entry, no \".\"";
  // Directories in the alternate colours, the highlight on the first file.
  EXPECT_EQ(seen.cells[1][1].attribute, COLOURS.alternate);
  EXPECT_EQ(seen.cells[2][1].attribute, COLOURS.alternate);
  // The cells count from 0: [3][1] is row 4, column 2, the start of a.txt, behind ".." and SUB.
  EXPECT_EQ(seen.cells[3][1].attribute, COLOURS.highlight);
  EXPECT_EQ(seen.cells[4][1].attribute, COLOURS.window);
}

TEST_F(PickerTest, HeaderIsTheMaskWithItsFullPathInCapitals) {
  pick("*.txt", {});
  const std::string top = row_of(view(), 1);
  const std::size_t start = top.find(" C:\\");
  ASSERT_NE(start, std::string::npos) << top;
  // The header stands between two blanks; the search starts after the first one to find the
  // second.
  const std::size_t end = top.find(' ', start + 1);
  const std::string mask = top.substr(start + 1, end - start - 1);
  EXPECT_EQ(top[end], ' ');
  EXPECT_FALSE(has_small_letters(mask)) << mask;
  ASSERT_GE(mask.size(), 7u);
  EXPECT_EQ(mask.substr(mask.size() - 6), "\\*.TXT");
  dos::ResolvedPath resolved;
  ASSERT_EQ(dos::resolve_dos_path(mask, resolved), 0);
  // Resolving the header's own text shows that it names the scratch directory, whatever short
  // names its path needs.
  EXPECT_EQ(inode_of(resolved.linux_dir), inode_of(scratch_.path()));
}

TEST_F(PickerTest, DirectoryDetailsShowSizeDateAndTwelveHourTime) {
  kit::pick_settings().directory_details = true;
  // The times cover the edges of the twelve-hour clock: 14:07 becomes 2:07p, 0:59 becomes 12:59a
  // and 12:00 stays 12:00p.
  test_support::set_file_time(file("a.txt"), 2024, 3, 5, 14, 7);
  test_support::set_file_time(file("b.txt"), 2009, 11, 30, 0, 59);
  test_support::set_file_time(file("Data.Bin"), 2019, 1, 2, 12, 0);
  test_support::set_file_time(file("SUB"), 2023, 12, 31, 9, 5);
  pick("*.*", {});
  const kit::Screen& seen = view();
  EXPECT_EQ(entry_at(seen, 3), "SUB               <dir> 12/31/23  9:05a");
  EXPECT_EQ(entry_at(seen, 4), "a.txt                 6 03/05/24  2:07p");
  EXPECT_EQ(entry_at(seen, 5), "b.txt                 2 11/30/09 12:59a");
  EXPECT_EQ(entry_at(seen, 6), "data.bin              8 01/02/19 12:00p");
  // As wide as the lines need: 39 columns inside the frame.
  EXPECT_EQ(static_cast<unsigned char>(seen.row_text(1)[40]), 0xB8);
}

TEST_F(PickerTest, PickedFileIsItsFullDosPathInCapitalsThatResolvesToTheSameFile) {
  struct Case {
    std::vector<kit::InputEvent> keys;
    const char* linux_name;
    const char* ending;
    std::uint16_t position;
  };
  // The highlight starts on entry 3, a.txt, behind ".." and SUB. Two steps down give 5, End gives
  // 7, and End then Up gives 6.
  const Case cases[] = {
      {{key(KeyKind::Enter)}, "a.txt", "\\A.TXT", 3},
      {{key(KeyKind::Down), key(KeyKind::Down), key(KeyKind::Enter)}, "Data.Bin", "\\DATA.BIN", 5},
      {{key(KeyKind::End), key(KeyKind::Up), key(KeyKind::Enter)}, "Long File Name.text", "\\LON~7H46.TEX", 6},
      // A name without an extension gets a trailing stop.
      {{key(KeyKind::End), key(KeyKind::Enter)}, "README", "\\README.", 7},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.linux_name);
    const Result result = pick("*.*", c.keys);
    EXPECT_EQ(result.code, kit::PICK_DONE);
    // rfind with position 0 looks only at the start of the text, so this checks the prefix.
    EXPECT_EQ(result.picked.rfind("C:\\", 0), 0u) << result.picked;
    // A shorter name would make the subtraction below wrap around, so the test stops here.
    ASSERT_GE(result.picked.size(), std::string(c.ending).size());
    EXPECT_EQ(result.picked.substr(result.picked.size() - std::string(c.ending).size()), c.ending);
    EXPECT_FALSE(has_small_letters(result.picked)) << result.picked;
    EXPECT_EQ(inode_of_dos(result.picked), inode_of(file(c.linux_name))) << result.picked;
    EXPECT_EQ(result.position, c.position);
  }
}

TEST_F(PickerTest, PickPositionChoosesWhereTheHighlightStarts) {
  // Entry 4 is b.txt, one below the default, so Enter alone picks a different file than it would
  // without a position.
  const Result result = pick("*.*", {key(KeyKind::Enter)}, 4);
  EXPECT_EQ(inode_of_dos(result.picked), inode_of(file("b.txt")));
  EXPECT_EQ(result.position, 4);
}

TEST_F(PickerTest, PickingDirectoriesWalksTheTreeWithTheSameFilePart) {
  // SUB, then its ".." back, then SUB again and its first file.
  const Result result = pick("*.TXT", {key(KeyKind::Up), key(KeyKind::Enter),     // into SUB
                                       key(KeyKind::Up), key(KeyKind::Enter),     // .. back
                                       key(KeyKind::Home), key(KeyKind::Down),    // SUB
                                       key(KeyKind::Enter), key(KeyKind::Enter)});  // inner.txt
  // View n is the screen before key n, counted from 0. Keys 0 and 1 enter SUB, so view 2 is its
  // first screen; keys 2 and 3 go back, so view 4 is the first directory again.
  EXPECT_EQ(result.code, kit::PICK_DONE);
  EXPECT_EQ(inode_of_dos(result.picked), inode_of(file("SUB/inner.txt"))) << result.picked;
  EXPECT_NE(result.picked.find("\\SUB\\INNER.TXT"), std::string::npos) << result.picked;
  // Inside SUB: "..", then its file, highlighted; the header names SUB.
  const kit::Screen& in_sub = view(2);
  EXPECT_NE(row_of(in_sub, 1).find("\\SUB\\*.TXT "), std::string::npos) << row_of(in_sub, 1);
  EXPECT_EQ(entry_at(in_sub, 2), "..");
  EXPECT_EQ(entry_at(in_sub, 3), "inner.txt");
  EXPECT_EQ(in_sub.cells[2][1].attribute, COLOURS.highlight);
  // Back in the first directory only .TXT files show.
  const kit::Screen& back = view(4);
  EXPECT_EQ(entry_at(back, 4), "a.txt");
  EXPECT_EQ(entry_at(back, 5), "b.txt");
  EXPECT_EQ(bottom_frame_row(back), 6);
}

TEST_F(PickerTest, MaskWithoutWildcardsIsTriedAsADirectoryThenAsAFile) {
  struct Case {
    const char* mask;
    int code;
    const char* ending;  // of the picked name; "" for none
    bool listed;
  };
  // An existing file without an extension comes back with a trailing stop, as "README.", but a new
  // one does not, as "NEW". For a new file the directory must exist: in NODIR the answer is that
  // there is no path.
  const Case cases[] = {
      {"a.txt", kit::PICK_DONE, "\\A.TXT", false},  // an existing file, at once
      {"readme", kit::PICK_DONE, "\\README.", false},
      {"sub", kit::PICK_DONE, "", true},              // a directory: listed, then Esc
      {"SUB\\", kit::PICK_DONE, "", true},
      {"new.txt", kit::PICK_NEW_FILE, "\\NEW.TXT", false},
      {"SUB\\new", kit::PICK_NEW_FILE, "\\SUB\\NEW", false},
      {"NODIR\\x.txt", kit::PICK_NO_PATH, "", false},
      {"NODIR\\", kit::PICK_NO_PATH, "", false},
      {"nodir\\*.*", kit::PICK_NO_PATH, "", false},
      {"a.txt\\*.*", kit::PICK_NO_PATH, "", false},  // a file is no directory
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.mask);
    const Result result = pick(c.mask, {});
    EXPECT_EQ(result.code, c.code);
    // A file taken at once and a directory left with Esc both give PICK_DONE; this check and the
    // picked name tell them apart.
    EXPECT_EQ(list_was_shown(), c.listed);
    const std::string ending = c.ending;
    if (ending.empty()) {
      EXPECT_EQ(result.picked, "");
    } else {
      ASSERT_GE(result.picked.size(), ending.size()) << result.picked;
      EXPECT_EQ(result.picked.substr(result.picked.size() - ending.size()), ending);
      EXPECT_EQ(result.picked.rfind("C:\\", 0), 0u) << result.picked;
    }
  }
  const Result sub = pick("sub", {});
  // A directory given as the mask is listed with "*.*" added to it.
  EXPECT_NE(row_of(view(), 1).find("\\SUB\\*.* "), std::string::npos) << row_of(view(), 1);
  EXPECT_EQ(entry_at(view(), 3), "inner.txt");
  EXPECT_EQ(sub.code, kit::PICK_DONE);
}

TEST_F(PickerTest, MaskMatchingNoFileStillOffersTheDirectories) {
  // With no file to start on, the highlight is on "..", so Enter lists the parent directory and
  // the recorder's Esc then ends the picker.
  const Result result = pick("*.XYZ", {key(KeyKind::Enter)});  // the first entry: ".."
  EXPECT_EQ(entry_at(view(), 2), "..");
  EXPECT_EQ(entry_at(view(), 3), "SUB");
  EXPECT_EQ(bottom_frame_row(view()), 4);
  EXPECT_EQ(view().cells[1][1].attribute, COLOURS.alternate_highlight);
  EXPECT_EQ(result.code, kit::PICK_DONE);  // ".." listed, then Esc
}

// Hidden folders are there to move into when the attributes ask for hidden
// entries; a hidden file is never offered.
TEST_F(PickerTest, HiddenFoldersShowOnlyWhenTheAttributesAskForThemAndHiddenFilesNever) {
  scratch_.file(".profile", "p");
  scratch_.dir(".config");
  pick("*.*", {}, 0, ALL_ENTRIES);
  const int with_hidden = bottom_frame_row(view());
  EXPECT_EQ(entry_at(view(), 3).substr(0, 3), "CON") << entry_at(view(), 3);  // after .. and before SUB
  pick("*.*", {}, 0, ALL_ENTRIES & ~dos::ATTR_HIDDEN);
  const int without_hidden = bottom_frame_row(view());
  // Exactly one more row means that .config came in and .profile did not, although both are
  // hidden.
  EXPECT_EQ(with_hidden, without_hidden + 1);
}

TEST_F(PickerTest, AFolderThatMayNotBeReadIsAccessDenied) {
  if (::geteuid() != 0) GTEST_SKIP() << "needs root to run as another user";
  scratch_.dir("LOCKED");
  // Opened up so that the other user can get through to LOCKED, and the refusal comes from that
  // folder and not from the one above it.
  ASSERT_EQ(::chmod(scratch_.path().c_str(), 0755), 0);
  ASSERT_EQ(::chmod(file("LOCKED").c_str(), 0), 0);
  ASSERT_EQ(::seteuid(65534), 0);  // root reads every folder
  const Result result = pick("LOCKED\\*.*", {});
  // Root is taken back before the results are checked, so that a failed check cannot leave later
  // tests and the clean-up running as the other user.
  ASSERT_EQ(::seteuid(0), 0);
  EXPECT_EQ(result.code, kit::PICK_ACCESS_DENIED);
  EXPECT_FALSE(list_was_shown());
}

TEST_F(PickerTest, WindowThatDoesNotFitGivesCodeFive) {
  // With the bottom at row 2 the frame's two rows use up the space and no entry fits between them.
  EXPECT_EQ(pick("*.*", {}, 0, ALL_ENTRIES, 2).code, kit::PICK_NO_ROOM);
  EXPECT_FALSE(list_was_shown());
}

}  // namespace
