/*
 * Opens cable ports on files in a scratch folder and compares the bytes stored there with what
 * each end reads. Byte 0 belongs to the PC end and holds its two lines in bits 0 and 1; byte 1
 * belongs to the handheld end and holds them in bits 4 and 5. The helpers read and write the file
 * by its path, not through a port, so the stored form is checked apart from the port's own view of
 * it. The later tests cover files that must be refused, through the message carried by PortError.
 */
#include "platform/port/cable_port.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <array>
#include <chrono>
#include <cstdint>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "platform/port/port_error.h"
#include "tests/support/files.h"
#include "tests/support/forked_part.h"
#include "tests/support/patience.h"
#include "tests/support/scratch_dir.h"

namespace {

class CablePortTest : public ::testing::Test {
 protected:
  // The expectation on the size does not stop the test, so the copy is bounded by both lengths.
  // Bytes the file lacks stay 0xEE, which no line levels make: a file holding only 0x02 gives
  // {0x02, 0xEE} and fails the comparison too.
  std::array<std::uint8_t, 2> file_bytes() const {
    const std::string content = test_support::read_file(cable_);
    EXPECT_EQ(content.size(), 2u);
    std::array<std::uint8_t, 2> bytes{0xEE, 0xEE};
    for (std::size_t i = 0; i < bytes.size() && i < content.size(); ++i) {
      bytes[i] = static_cast<std::uint8_t>(content[i]);
    }
    return bytes;
  }

  // Building the string from a range keeps zero bytes, which a C string would cut off.
  void write_cable_file(const std::vector<std::uint8_t>& bytes) const {
    test_support::write_file(cable_, std::string(bytes.begin(), bytes.end()));
  }

  // Opens as the PC end and returns the error text. An empty result means that the port opened.
  std::string refusal(const std::string& path) const {
    try {
      port::CablePort opened(path, port::CableEnd::PC);
    } catch (const port::PortError& error) {
      return error.what();
    }
    return "";
  }

  test_support::ScratchDir folder_;
  const std::string cable_ = folder_ / "cable";
};

TEST_F(CablePortTest, TheFirstEndCreatesTheFileWithTheIdleLevelsAndLeavesNothingElse) {
  port::CablePort pc(cable_, port::CableEnd::PC);
  EXPECT_EQ(file_bytes(), (std::array<std::uint8_t, 2>{0x02, 0x20}));
  // The PC end reads byte 1, whose idle 0x20 already has the status layout.
  EXPECT_EQ(pc.read_status(), 0x20);
  // The listing shows whether creating the file left anything beside it.
  std::vector<std::string> names;
  for (const auto& entry : std::filesystem::directory_iterator(folder_.path())) {
    names.push_back(entry.path().filename());
  }
  EXPECT_EQ(names, std::vector<std::string>{"cable"}) << "no temporary file is left";
  struct stat facts {};
  ASSERT_EQ(stat(cable_.c_str(), &facts), 0);
  // umask can only be read by setting it, so it is set to 0 and put back at once. With a mask of
  // 022 the file must have mode 0666 & ~022 = 0644.
  const mode_t mask = umask(0);
  umask(mask);
  EXPECT_EQ(facts.st_mode & 0777, 0666 & ~mask);
}

TEST_F(CablePortTest, AnExistingCableFileIsUsedAsItIs) {
  // Levels that differ from the idle ones, so an open that reset the file would be noticed. The
  // handheld end sees 0x01 in byte 0 moved up four bits, as 0x10.
  write_cable_file({0x01, 0x10});
  port::CablePort handheld(cable_, port::CableEnd::HANDHELD);
  EXPECT_EQ(handheld.read_status(), 0x10) << "D0 seen as Select";
  EXPECT_EQ(file_bytes(), (std::array<std::uint8_t, 2>{0x01, 0x10}));
}

// Each end writes only its own byte, with only the two line bits set; each
// sees the other's lines in the status bits 4 and 5.
TEST_F(CablePortTest, EachEndSeesTheOthersLinesAsSelectAndPaperEnd) {
  port::CablePort pc(cable_, port::CableEnd::PC);
  port::CablePort handheld(cable_, port::CableEnd::HANDHELD);
  struct Row {
    std::uint8_t written;
    std::uint8_t stored;
    std::uint8_t seen;
  };
  // Only the low two bits of a written value count, and the other end sees them moved up by four:
  // 0xFF is stored as 0x03 and seen as 0x30, while 0xFC leaves 0x00.
  for (const Row row : {Row{0x00, 0x00, 0x00}, Row{0x01, 0x01, 0x10}, Row{0x02, 0x02, 0x20}, Row{0x03, 0x03, 0x30},
                        Row{0xFC, 0x00, 0x00}, Row{0xFF, 0x03, 0x30}}) {
    pc.write_data(row.written);
    EXPECT_EQ(file_bytes()[0], row.stored) << "PC writes " << int(row.written);
    EXPECT_EQ(handheld.read_status(), row.seen) << "PC writes " << int(row.written);
    handheld.write_data(row.written);
    // The handheld's byte is stored already moved up, so it is compared with seen, not stored; the
    // PC end then reads it unchanged.
    EXPECT_EQ(file_bytes()[1], row.seen) << "handheld writes " << int(row.written);
    EXPECT_EQ(pc.read_status(), row.seen) << "handheld writes " << int(row.written);
  }
}

TEST_F(CablePortTest, EndsStartingTogetherShareOneFile) {
  // Four processes for each end compete to create the same file and to hold an end.
  constexpr int ENDS = 8;
  std::vector<std::unique_ptr<test_support::ForkedPart>> ends;
  for (int i = 0; i < ENDS; ++i) {
    ends.push_back(std::make_unique<test_support::ForkedPart>([&] {
      try {
        port::CablePort end(cable_, i % 2 == 0 ? port::CableEnd::PC : port::CableEnd::HANDHELD);
        // 0x20 is the idle status from either side: the PC end reads it from byte 1, and the
        // handheld end makes it from the 0x02 in byte 0. Seeing a file only partly set up would
        // give another value or a refusal, exit code 1 or 2.
        return end.read_status() == 0x20 ? 0 : 1;
      } catch (const port::PortError& error) {
        // Two at one end at once: the later one finds the end held, which
        // is no fault of the file.
        return std::string(error.what()).find(" is in use by another program") != std::string::npos ? 0 : 2;
      }
    }));
  }
  for (const auto& end : ends) {
    ASSERT_TRUE(end->wait(test_support::PATIENCE));
    EXPECT_EQ(end->exit_code(), 0) << end->errors();
  }
  // No process wrote any lines, so the idle levels must remain whichever one created the file.
  EXPECT_EQ(file_bytes(), (std::array<std::uint8_t, 2>{0x02, 0x20}));
  const std::filesystem::directory_iterator entries(folder_.path());
  EXPECT_EQ(std::distance(begin(entries), end(entries)), 1);
}

TEST_F(CablePortTest, AFileOfAnotherSizeIsRefusedAndLeftAlone) {
  // Sizes 0, 1 and 3 lie around the only valid size, 2. The three-byte case starts with valid
  // levels, so its length alone must cause the refusal.
  for (const std::vector<std::uint8_t>& content :
       {std::vector<std::uint8_t>{}, std::vector<std::uint8_t>{0x02}, std::vector<std::uint8_t>{0x02, 0x20, 0x00}}) {
    write_cable_file(content);
    const std::string why = refusal(cable_);
    EXPECT_NE(why.find(cable_), std::string::npos) << why;
    EXPECT_NE(why.find("holds " + std::to_string(content.size()) + " bytes"), std::string::npos) << why;
    EXPECT_NE(why.find("exactly 2 bytes"), std::string::npos) << why;
    EXPECT_EQ(std::filesystem::file_size(cable_), content.size());
  }
}

TEST_F(CablePortTest, TwoBytesThatAreNoLineLevelsAreRefusedInOneLineNamingTheByte) {
  write_cable_file({'a', 'b'});
  // The whole text is compared. 'a' is 0x61, with bits outside the two allowed in byte 0; 'b'
  // would be wrong as well, but only the first bad byte is named.
  EXPECT_EQ(refusal(cable_), "QX: virtual cable " + cable_ +
                                 ": not a cable file (its byte 0 holds 0x61, which no line levels make); remove it or "
                                 "name another file in QX_PORT");
  EXPECT_EQ(test_support::read_file(cable_), "ab");
}

TEST_F(CablePortTest, WhatIsNoCableFileIsRefusedWithItsReason) {
  struct Row {
    std::string path;
    std::string reason;
  };
  // Opening a pipe in one direction normally waits for the other side. No one opens it here, so
  // the refusal must come without such a wait or the test would hang.
  ASSERT_EQ(mkfifo((folder_ / "fifo").c_str(), 0600), 0);
  // The first two reasons are the system's own error texts; the third is not a failed call but a
  // file of the wrong type.
  for (const Row& row : {Row{folder_.path(), "Is a directory"},
                         Row{folder_ / "missing/cable", "No such file or directory"},
                         Row{folder_ / "fifo", "not a regular file"}}) {
    const std::string why = refusal(row.path);
    // rfind with position 0 can match only at the start, so this checks the prefix.
    EXPECT_EQ(why.rfind("QX: virtual cable " + row.path + ": ", 0), 0u) << why;
    EXPECT_NE(why.find(row.reason), std::string::npos) << why;
    EXPECT_EQ(why.find('\n'), std::string::npos) << why;
  }
}

}  // namespace
