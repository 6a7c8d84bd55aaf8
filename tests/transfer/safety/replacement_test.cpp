// A PC file that a fetch (QX /r, the user answering "y") or a server-mode
// store (QX /s, the handheld answering to go on) replaces is replaced only by
// the whole new file: whatever ends the transfer early leaves the old file
// as it was, byte for byte, and nothing else in its folder. A new name keeps
// what arrived of it.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>

#include "tests/support/files.h"
#include "tests/support/handheld_messages.h"
#include "tests/support/qx_on_blocks.h"
#include "tests/support/scratch_dir.h"
#include "tests/transfer/protocol/transfer_session.h"

namespace {

using namespace test_support;

const std::string OLD = "the user's own file, which must survive\n";
const std::string NEW = "forty bytes that come from the handheld.";  // 40 bytes
constexpr std::uint16_t BLOCK = 16;
// 2001-02-03 04:05:06 as DOS packs it.
constexpr qx::FileFacts NEW_FACTS{(4 << 11) | (5 << 5) | 3, (21 << 9) | (2 << 5) | 3, 40};

struct Ending {
  const char* name;
  std::vector<Bytes> blocks;  // what the handheld sends once the file is asked for
  std::string shown;          // what QX writes at the end of the file's line
};

void PrintTo(const Ending& ending, std::ostream* out) { *out << ending.name; }

std::string failed(const std::string& message) { return " - Failed: " + message + "\r\n"; }

Bytes cut(const Bytes& block, std::size_t length) { return Bytes(block.begin(), block.begin() + length); }

std::vector<Bytes> joined(std::vector<Bytes> first, const std::vector<Bytes>& then) {
  first.insert(first.end(), then.begin(), then.end());
  return first;
}

const std::vector<Bytes> NEW_DATA = data_blocks(NEW, BLOCK);

// How a fetch may end once the user has agreed to lose the old file.
const std::vector<Ending> FETCH_ENDINGS = {
    {"RefusedByTheHandheld", {file_reply(qx::ST_REFUSED, BLOCK, {})}, failed("Bad filename")},
    {"AbsentOnTheHandheld", {file_reply(qx::ST_ABSENT, BLOCK, {})}, failed("File could not be opened")},
    {"EscInTheData", {file_reply(qx::ST_EXISTS, BLOCK, NEW_FACTS), NEW_DATA[0]}, "Receiving X.TXT"},
    {"LinkFailureInTheData",
     {file_reply(qx::ST_EXISTS, BLOCK, NEW_FACTS), NEW_DATA[0], cut(NEW_DATA[1], 5)},
     failed("Communications error")},
};

std::string named_by_ending(const ::testing::TestParamInfo<Ending>& ending) { return ending.param.name; }

class AFetchThatEndsEarly : public ::testing::TestWithParam<Ending> {};

TEST_P(AFetchThatEndsEarly, LeavesTheFileItWouldReplaceAsItWas) {
  ScratchDir folder;
  InDirectory inside_folder(folder.path());
  write_file(folder / "X.TXT", OLD);
  const QxOnBlocks run = run_qx_on_blocks("/r X.TXT", joined({name_list({"X.TXT"})}, GetParam().blocks), 'Y');
  EXPECT_NE(run.output.find("X.TXT - overwrite (Y/N)? Y "), std::string::npos) << run.output;
  EXPECT_NE(run.output.find(GetParam().shown), std::string::npos) << run.output;
  EXPECT_EQ(run.output.find("successful"), std::string::npos) << run.output;
  EXPECT_EQ(run.exit_code, 2);
  EXPECT_EQ(read_file(folder / "X.TXT"), OLD);
  EXPECT_EQ(names_in(folder.path()), std::vector<std::string>{"X.TXT"});
}

INSTANTIATE_TEST_SUITE_P(Endings, AFetchThatEndsEarly, ::testing::ValuesIn(FETCH_ENDINGS),
                         named_by_ending);

// How a store may end once the handheld has agreed to replace the PC's file.
const std::vector<Ending> STORE_ENDINGS = {
    {"EscInTheData", {NEW_DATA[0]}, "Receiving X.TXT"},
    {"LinkFailureInTheData", {NEW_DATA[0], cut(NEW_DATA[1], 5)}, failed("Communications error")},
};

class AStoreThatEndsEarly : public ::testing::TestWithParam<Ending> {};

TEST_P(AStoreThatEndsEarly, LeavesTheFileItWouldReplaceAsItWas) {
  ScratchDir folder;
  InDirectory inside_folder(folder.path());
  write_file(folder / "X.TXT", OLD);
  const QxOnBlocks run =
      run_qx_on_blocks("/s", joined({store_request(BLOCK, NEW_FACTS, "X.TXT"), short_message(qx::ANS_PROCEED)},
                          GetParam().blocks), 'Y');
  EXPECT_NE(run.output.find(GetParam().shown), std::string::npos) << run.output;
  EXPECT_EQ(run.output.find("successful"), std::string::npos) << run.output;
  EXPECT_EQ(read_file(folder / "X.TXT"), OLD);
  EXPECT_EQ(names_in(folder.path()), std::vector<std::string>{"X.TXT"});
}

INSTANTIATE_TEST_SUITE_P(Endings, AStoreThatEndsEarly, ::testing::ValuesIn(STORE_ENDINGS),
                         named_by_ending);

// A whole file takes the old one's place with the handheld's date and the
// old file's permissions, both ways.
void expect_replaced(const ScratchDir& folder) {
  EXPECT_EQ(read_file(folder / "X.TXT"), NEW);
  EXPECT_EQ(qxtest::dos_time_of(folder / "X.TXT"), "2001-02-03 04:05:06");
  struct stat info {};
  ASSERT_EQ(stat((folder / "X.TXT").c_str(), &info), 0);
  EXPECT_EQ(info.st_mode & 07777, 0640u);
  EXPECT_EQ(names_in(folder.path()), std::vector<std::string>{"X.TXT"});
}

TEST(Replacement, AWholeFetchedFileReplacesTheOldOne) {
  ScratchDir folder;
  InDirectory inside_folder(folder.path());
  write_file(folder / "X.TXT", OLD);
  chmod((folder / "X.TXT").c_str(), 0640);
  const QxOnBlocks run = run_qx_on_blocks(
      "/r X.TXT", joined({name_list({"X.TXT"}), file_reply(qx::ST_EXISTS, BLOCK, NEW_FACTS)}, NEW_DATA), 'Y');
  EXPECT_NE(run.output.find("Receiving X.TXT... successful\r\n"), std::string::npos) << run.output;
  EXPECT_EQ(run.exit_code, 0);
  expect_replaced(folder);
}

TEST(Replacement, AWholeStoredFileReplacesTheOldOne) {
  ScratchDir folder;
  InDirectory inside_folder(folder.path());
  write_file(folder / "X.TXT", OLD);
  chmod((folder / "X.TXT").c_str(), 0640);
  const QxOnBlocks run =
      run_qx_on_blocks("/s", joined({store_request(BLOCK, NEW_FACTS, "X.TXT"), short_message(qx::ANS_PROCEED)}, NEW_DATA), 'Y');
  EXPECT_NE(run.output.find("Receiving X.TXT... successful\r\n"), std::string::npos) << run.output;
  expect_replaced(folder);
}

TEST(Replacement, ASymbolicLinkIsReplacedWhereItPoints) {
  ScratchDir folder;
  InDirectory inside_folder(folder.path());
  write_file(folder / "REAL.TXT", OLD);
  std::filesystem::create_symlink("REAL.TXT", folder / "X.TXT");
  run_qx_on_blocks("/r X.TXT", joined({name_list({"X.TXT"}), file_reply(qx::ST_EXISTS, BLOCK, NEW_FACTS)}, NEW_DATA), 'Y');
  EXPECT_TRUE(std::filesystem::is_symlink(folder / "X.TXT"));
  EXPECT_EQ(read_file(folder / "REAL.TXT"), NEW);
  EXPECT_EQ(names_in(folder.path()), (std::vector<std::string>{"REAL.TXT", "X.TXT"}));
}

// A part-file that no running program holds (by its lock) was left by a
// killed one: the next replacement of the same file removes it, and leaves
// those of other files and one that a program still writes.
TEST(Replacement, APartFileLeftByAKilledProgramGoesWithTheNextReplacementOfItsFile) {
  ScratchDir folder;
  InDirectory inside_folder(folder.path());
  write_file(folder / "X.TXT", OLD);
  chmod((folder / "X.TXT").c_str(), 0640);
  const std::vector<std::string> kept = {".qx-receiving.X.TXT.Held01", ".qx-receiving.X.TXT.long001",
                                         ".qx-receiving.Y.TXT.Left02"};
  for (const std::string& name : kept) write_file(folder / name, "part");
  write_file(folder / ".qx-receiving.X.TXT.Left01", "part");
  const int held = open((folder / kept[0]).c_str(), O_RDONLY | O_CLOEXEC);
  ASSERT_EQ(flock(held, LOCK_EX | LOCK_NB), 0);
  run_qx_on_blocks("/r X.TXT", joined({name_list({"X.TXT"}), file_reply(qx::ST_EXISTS, BLOCK, NEW_FACTS)}, NEW_DATA), 'Y');
  close(held);
  EXPECT_EQ(read_file(folder / "X.TXT"), NEW);
  std::vector<std::string> expected = kept;
  expected.push_back("X.TXT");
  EXPECT_EQ(names_in(folder.path()), expected);
}

TEST(Replacement, ANewNameCutShortKeepsWhatArrived) {
  ScratchDir folder;
  InDirectory inside_folder(folder.path());
  run_qx_on_blocks("/r Y.TXT", {name_list({"Y.TXT"}), file_reply(qx::ST_EXISTS, BLOCK, NEW_FACTS), NEW_DATA[0]}, 'Y');
  EXPECT_EQ(read_file(folder / "Y.TXT"), NEW.substr(0, BLOCK));
  const QxOnBlocks store = run_qx_on_blocks("/s", {store_request(BLOCK, NEW_FACTS, "Z.TXT"), NEW_DATA[0]}, 'Y');
  EXPECT_EQ(read_file(folder / "Z.TXT"), NEW.substr(0, BLOCK)) << store.output;
}

}  // namespace
