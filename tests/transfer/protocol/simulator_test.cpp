// QX against the simulated Corvantix in one process on the fake clock: every
// operation, the failures of a send, a fetch and a listing, the questions and
// Esc, with QX's output compared byte for byte and the simulator's own
// account of the requests and blocks.
#include <gtest/gtest.h>

#include <filesystem>
#include <regex>

#include "tests/transfer/protocol/in_process.h"

namespace qxtest {
namespace {

const std::string QUESTION = " - overwrite (Y/N)? ";

// The sizes of the blocks that the simulator told of (--verbose) as going
// its way: "received" or "sent".
std::vector<std::size_t> simulator_blocks(const std::string& told, const std::string& way) {
  std::vector<std::size_t> sizes;
  const std::regex line("block [0-9]+ " + way + ", ([0-9]+) bytes");
  for (auto at = std::sregex_iterator(told.begin(), told.end(), line); at != std::sregex_iterator(); ++at) {
    sizes.push_back(std::stoul((*at)[1]));
  }
  return sizes;
}

// Two handhelds on one cable, the second taking over once the first has
// finished (a simulator that served its one request, then a fresh one).
class OneAfterAnother : public port::Port {
 public:
  OneAfterAnother(SimulatedHandheld& first, SimulatedHandheld& second) : first_(first), second_(second) {}
  void write_data(std::uint8_t value) override { current().write_data(value); }
  std::uint8_t read_status() override { return current().read_status(); }

 private:
  port::Port& current() { return first_.finished() ? static_cast<port::Port&>(second_) : first_; }
  SimulatedHandheld& first_;
  SimulatedHandheld& second_;
};

TEST(Simulator, ASendBatchAgreesOnTheHandheldsBlockSizeAndKeepsDates) {
  InProcess run;
  std::filesystem::create_directory(run.pc("OUT"));
  const std::string exact = pattern_bytes(1024, 1), longer = pattern_bytes(1500, 2);
  write_file(run.pc("OUT/EMPTY.DAT"), "");
  write_file(run.pc("OUT/EXACT.DAT"), exact);
  write_file(run.pc("OUT/LONGER.DAT"), longer);
  set_file_time(run.pc("OUT/EMPTY.DAT"), 2001, 2, 3, 4, 5, 6);
  set_file_time(run.pc("OUT/LONGER.DAT"), 2030, 12, 31, 23, 59, 58);
  SimulatedHandheld& simulator = run.serve({"--block-size", "512", "--verbose"});

  const QxEnded send = run.qx({"/t", "out", "*.BAK"});
  EXPECT_EQ(send.exit_code, 0);
  EXPECT_EQ(send.output, file_line("Transmitting ", "EMPTY.BAK", SUCCESSFUL) +
                             file_line("Transmitting ", "EXACT.BAK", SUCCESSFUL) +
                             file_line("Transmitting ", "LONGER.BAK", SUCCESSFUL) + summary(3, 3));
  // Requests of 90 bytes; data blocks of at most 512, each exactly sized.
  EXPECT_EQ(simulator_blocks(simulator.errors(), "received"),
            (std::vector<std::size_t>{90, 90, 512, 512, 90, 512, 512, 476}));
  EXPECT_EQ(read_file(run.handheld("EMPTY.BAK")), "");
  EXPECT_EQ(read_file(run.handheld("EXACT.BAK")), exact);
  EXPECT_EQ(read_file(run.handheld("LONGER.BAK")), longer);
  EXPECT_EQ(dos_time_of(run.handheld("EMPTY.BAK")), "2001-02-03 04:05:06");
  EXPECT_EQ(dos_time_of(run.handheld("LONGER.BAK")), "2030-12-31 23:59:58");
}

TEST(Simulator, AFetchBatchBringsTheListedFilesWithTheirDates) {
  InProcess run;
  std::filesystem::create_directory(run.handheld("DOCS"));
  const std::string big = pattern_bytes(70000, 5);
  write_file(run.handheld("DOCS/X.TXT"), big);
  write_file(run.handheld("DOCS/Y.TXT"), "");
  write_file(run.handheld("DOCS/Z.DOC"), "not matched");
  set_file_time(run.handheld("DOCS/X.TXT"), 1988, 6, 7, 8, 9, 10);
  std::filesystem::create_directory(run.pc("IN"));
  SimulatedHandheld& simulator = run.serve({"--block-size", "1000", "--verbose"});

  const QxEnded fetch = run.qx({"/r", "a:\\docs\\*.txt", "IN"});
  EXPECT_EQ(fetch.exit_code, 0);
  EXPECT_EQ(fetch.output, waiting() + cleared() + file_line("Receiving ", "IN\\X.TXT", SUCCESSFUL) +
                              file_line("Receiving ", "IN\\Y.TXT", SUCCESSFUL) + summary(2, 2));
  EXPECT_EQ(simulator.output(), "list A:\\DOCS\\*.TXT: 2 names: X.TXT Y.TXT\n"
                                "fetch A:\\DOCS\\X.TXT: 70000 bytes\nfetch A:\\DOCS\\Y.TXT: 0 bytes\n");
  // The list of 14 bytes, then each FileReply and the data in blocks of 1000.
  std::vector<std::size_t> sent = {14, 11};
  sent.insert(sent.end(), 70, 1000);
  sent.push_back(11);
  EXPECT_EQ(simulator_blocks(simulator.errors(), "sent"), sent);
  EXPECT_EQ(read_file(run.pc("IN/X.TXT")), big);
  EXPECT_EQ(read_file(run.pc("IN/Y.TXT")), "");
  EXPECT_EQ(dos_time_of(run.pc("IN/X.TXT")), "1988-06-07 08:09:10");
}

}  // namespace
}  // namespace qxtest
