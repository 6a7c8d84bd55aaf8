// A fetch whose reply carries a date or time that DOS cannot write (every
// bit set, as from a handheld whose clock was never set) dates the PC file
// as one that came without a date: when it was written, not a day in 2108.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <ctime>

#include "tests/support/files.h"
#include "tests/support/handheld_messages.h"
#include "tests/support/qx_on_blocks.h"
#include "tests/support/scratch_dir.h"

namespace {

using namespace test_support;

const std::string DATA = "sixteen bytes...and sixteen more";
constexpr std::uint16_t BLOCK = 16;
constexpr qx::FileFacts NO_DATE{0xFFFF, 0xFFFF, 32};

TEST(AReplyDate, OutOfRangeLeavesANewAndAReplacedFileDatedWhenWritten) {
  ScratchDir folder;
  InDirectory inside_folder(folder.path());
  write_file(folder / "OLD.TXT", "the old copy");
  for (const std::string name : {"NEW.TXT", "OLD.TXT"}) {
    std::vector<Bytes> blocks = {name_list({name}), file_reply(qx::ST_EXISTS, BLOCK, NO_DATE)};
    for (const Bytes& block : data_blocks(DATA, BLOCK)) blocks.push_back(block);
    const std::time_t before = std::time(nullptr);
    const QxOnBlocks run = run_qx_on_blocks("/r " + name, blocks, 'Y');
    const std::time_t after = std::time(nullptr);
    EXPECT_NE(run.output.find("Receiving " + name + "... successful"), std::string::npos) << run.output;
    EXPECT_EQ(read_file(folder / name), DATA);
    struct stat info {};
    ASSERT_EQ(stat((folder / name).c_str(), &info), 0);
    // The file system's clock may lag the system's by a tick.
    EXPECT_GE(info.st_mtime, before - 1) << name;
    EXPECT_LE(info.st_mtime, after + 1) << name;
  }
}

}  // namespace
