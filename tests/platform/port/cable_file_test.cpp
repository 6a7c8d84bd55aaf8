// The cable file as the three programs hold it: an end locks and maps, a
// watcher maps for reading only and creates, locks and writes nothing.
#include "platform/port/cable_file.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <filesystem>
#include <optional>
#include <string>

#include "platform/port/cable_format.h"
#include "tests/support/files.h"
#include "tests/support/forked_part.h"
#include "tests/support/patience.h"
#include "tests/support/scratch_dir.h"

namespace {

using port::CableEnd;
using port::CableFailure;
using port::CableFile;
using Step = CableFailure::Step;

constexpr const char* CUT_SHORT = "cable file test: cut short";

class CableFileTest : public ::testing::Test {
 protected:
  // The failure of opening end at path, or nothing when it opened.
  static std::optional<CableFailure> failure_of(const std::string& path, CableEnd end) {
    // The opened file lives only to the end of this block, so a successful call does not keep the
    // end for the caller. Only CableFailure is caught; any other exception fails the test.
    try {
      CableFile opened(path, end, CUT_SHORT);
    } catch (const CableFailure& failure) {
      return failure;
    }
    return std::nullopt;
  }

  // Must stay above cable_, whose initializer uses it: members are initialized in the order they
  // are declared.
  test_support::ScratchDir folder_;
  const std::string cable_ = folder_ / "cable";
};

TEST_F(CableFileTest, AWatcherSeesWhatTheEndsStoreAndWritesNothing) {
  // With no file there, watching yields null rather than a failure to catch.
  EXPECT_EQ(CableFile::watch(cable_, CUT_SHORT), nullptr);
  EXPECT_FALSE(std::filesystem::exists(cable_)) << "a watcher creates no cable file";

  const CableFile pc(cable_, CableEnd::PC, CUT_SHORT);
  const CableFile handheld(cable_, CableEnd::HANDHELD, CUT_SHORT);
  const auto watcher = CableFile::watch(cable_, CUT_SHORT);
  ASSERT_NE(watcher, nullptr);
  // The file did not exist before the ends were opened, so these idle levels are what opening them
  // put there.
  EXPECT_EQ(port::load_cable_byte(watcher->bytes(), port::CABLE_PC_OFFSET), port::CABLE_PC_IDLE);
  EXPECT_EQ(port::load_cable_byte(watcher->bytes(), port::CABLE_STATUS_OFFSET), port::CABLE_STATUS_IDLE);
  // Each end stores at its own offset through its own mapping. The watcher, opened earlier, must
  // see both stores without being opened again, which needs mappings that share the file.
  port::store_cable_byte(pc.bytes(), port::CABLE_PC_OFFSET, port::CABLE_PC_DATA);
  port::store_cable_byte(handheld.bytes(), port::CABLE_STATUS_OFFSET, port::STATUS_SELECT);
  EXPECT_EQ(port::load_cable_byte(watcher->bytes(), port::CABLE_PC_OFFSET), port::CABLE_PC_DATA);
  EXPECT_EQ(port::load_cable_byte(watcher->bytes(), port::CABLE_STATUS_OFFSET), port::STATUS_SELECT);
  struct stat facts {};
  ASSERT_EQ(stat(cable_.c_str(), &facts), 0);
  // Identity is judged by device and inode number, so it does not depend on how the path is
  // spelled.
  EXPECT_TRUE(watcher->is_file(facts.st_dev, facts.st_ino));
}

TEST_F(CableFileTest, AWatcherLeavesBothEndsFreeForOtherPrograms) {
  const auto watch_then_open = [&](CableEnd end) {
    // The file is written here because a watcher would not create it, and each round starts again
    // from idle levels.
    test_support::write_file(cable_, std::string{char(port::CABLE_PC_IDLE), char(port::CABLE_STATUS_IDLE)});
    const auto watcher = CableFile::watch(cable_, CUT_SHORT);
    // The end is opened in another process while the watcher still exists here. Some kinds of lock
    // never conflict within one process, so trying it here could succeed without proving anything.
    test_support::ForkedPart other([&] { return failure_of(cable_, end).has_value() ? 1 : 0; });
    EXPECT_TRUE(other.wait(test_support::PATIENCE));
    EXPECT_EQ(other.exit_code(), 0) << other.errors();
    EXPECT_NE(watcher, nullptr);
  };
  watch_then_open(CableEnd::PC);
  watch_then_open(CableEnd::HANDHELD);
}

TEST_F(CableFileTest, ASecondProgramAtAnEndIsToldTheHolder) {
  const CableFile pc(cable_, CableEnd::PC, CUT_SHORT);
  // Taken before the child starts; getpid inside the child's body would give the child's own
  // number.
  const pid_t holder = getpid();
  test_support::ForkedPart second([&] {
    const std::optional<CableFailure> at_pc = failure_of(cable_, CableEnd::PC);
    const bool told = at_pc && at_pc->step == Step::IN_USE && at_pc->holder == holder;
    // Exit code 0 needs both: the PC end refused with this process named as holder, and the
    // handheld end opened from the same child.
    return told && !failure_of(cable_, CableEnd::HANDHELD) ? 0 : 1;
  });
  ASSERT_TRUE(second.wait(test_support::PATIENCE));
  EXPECT_EQ(second.exit_code(), 0) << "the PC end is held, the handheld end free";
}

TEST_F(CableFileTest, AFileOfAnotherFormIsToldByItsSizeAndNeitherEndNorWatcherTakesIt) {
  struct Row {
    std::string name;
    std::string content;
  };
  // The length is given for the third row because the plain literal would stop at its zero byte.
  // That would leave 0x02 0x20, the two idle levels, which is a valid cable file.
  const Row rows[] = {{"empty", ""}, {"one byte", "\x02"}, {"three bytes", std::string("\x02\x20\x00", 3)}};
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    test_support::write_file(cable_, row.content);
    const std::optional<CableFailure> failure = failure_of(cable_, CableEnd::HANDHELD);
    ASSERT_TRUE(failure.has_value());
    EXPECT_EQ(failure->step, Step::FORM);
    EXPECT_TRUE(failure->regular);
    EXPECT_EQ(failure->size, static_cast<long long>(row.content.size()));
    EXPECT_EQ(CableFile::watch(cable_, CUT_SHORT), nullptr);
    EXPECT_EQ(test_support::read_file(cable_), row.content);
  }
  // A directory fails at an earlier step: the system refuses to open it for writing, so the
  // failure carries an error number instead of a size.
  const std::optional<CableFailure> folder = failure_of(folder_.path(), CableEnd::PC);
  ASSERT_TRUE(folder.has_value());
  EXPECT_EQ(folder->step, Step::OPEN);
  EXPECT_EQ(folder->error, EISDIR);
}

// Each byte holds its end's two lines and nothing else; any other bit makes
// the file someone's data, which neither end nor a watcher takes or writes.
TEST_F(CableFileTest, TwoBytesThatAreNoLineLevelsAreToldByTheByteAndLeftAsTheyWere) {
  struct Row {
    std::string content;
    std::uint32_t offset;
  };
  // Byte 0 may use only bits 0x03 and byte 1 only bits 0x30. In "ab" both bytes are wrong (0x61
  // and 0x62) and the first is named. 0x21 fails because its bit 0x01 lies outside 0x30, though
  // its bit 0x20 is allowed.
  const Row refused[] = {{"ab", 0}, {"\x04\x20", 0}, {"\x80\x20", 0}, {"\x02\x40", 1}, {"\x02\x21", 1}};
  for (const Row& row : refused) {
    SCOPED_TRACE(testing::PrintToString(row.content));
    test_support::write_file(cable_, row.content);
    // Both bytes are checked whichever end is opened, so the two ends must report the same offset.
    for (const CableEnd end : {CableEnd::PC, CableEnd::HANDHELD}) {
      const std::optional<CableFailure> failure = failure_of(cable_, end);
      ASSERT_TRUE(failure.has_value());
      EXPECT_EQ(failure->step, Step::LEVELS);
      EXPECT_EQ(failure->offset, row.offset);
      // char may be signed: without the cast, 0x80 would compare as -128 instead of 128.
      EXPECT_EQ(failure->value, static_cast<std::uint8_t>(row.content[row.offset]));
    }
    EXPECT_EQ(CableFile::watch(cable_, CUT_SHORT), nullptr);
    EXPECT_EQ(test_support::read_file(cable_), row.content);
  }
  // The two extremes, all lines set and all clear, are both accepted. The second needs its length
  // given, since it consists of zero bytes.
  for (const std::string& levels : {std::string("\x03\x30"), std::string("\0\0", 2)}) {
    test_support::write_file(cable_, levels);
    EXPECT_FALSE(failure_of(cable_, CableEnd::PC).has_value()) << testing::PrintToString(levels);
  }
}

}  // namespace
