// QX against the simulated Corvantix over a virtual cable: every operation,
// the failures of a send, a fetch and a listing, the questions and Esc, with
// QX's output compared byte for byte.
#include <gtest/gtest.h>

#include <filesystem>
#include <regex>

#include "transfer_session.h"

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

Finished finish(Process& qx) {
  if (!qx.wait(seconds(120))) {
    qx.stop();
    ADD_FAILURE() << "QX did not finish: " << qx.output();
  }
  return {qx.exit_code(), qx.output()};
}

std::string stop_simulator(Process& simulator) {
  simulator.stop();
  return simulator.output();
}

TEST(Simulator, ASendBatchAgreesOnTheHandheldsBlockSizeAndKeepsDates) {
  TransferSession session;
  std::filesystem::create_directory(session.pc("OUT"));
  const std::string exact = pattern_bytes(1024, 1), longer = pattern_bytes(1500, 2);
  write_file(session.pc("OUT/EMPTY.DAT"), "");
  write_file(session.pc("OUT/EXACT.DAT"), exact);
  write_file(session.pc("OUT/LONGER.DAT"), longer);
  set_file_time(session.pc("OUT/EMPTY.DAT"), 2001, 2, 3, 4, 5, 6);
  set_file_time(session.pc("OUT/LONGER.DAT"), 2030, 12, 31, 23, 59, 58);
  const auto simulator = session.start_simulator({"--block-size", "512", "--verbose"});

  const Finished send = session.run_qx({"/t", "out", "*.BAK"});
  EXPECT_EQ(send.exit_code, 0);
  EXPECT_EQ(send.output, file_line("Transmitting ", "EMPTY.BAK", SUCCESSFUL) +
                             file_line("Transmitting ", "EXACT.BAK", SUCCESSFUL) +
                             file_line("Transmitting ", "LONGER.BAK", SUCCESSFUL) + summary(3, 3));
  simulator->stop();
  // Requests of 90 bytes; data blocks of at most 512, each exactly sized.
  EXPECT_EQ(simulator_blocks(simulator->errors(), "received"),
            (std::vector<std::size_t>{90, 90, 512, 512, 90, 512, 512, 476}));
  EXPECT_EQ(read_file(session.handheld("EMPTY.BAK")), "");
  EXPECT_EQ(read_file(session.handheld("EXACT.BAK")), exact);
  EXPECT_EQ(read_file(session.handheld("LONGER.BAK")), longer);
  EXPECT_EQ(dos_time_of(session.handheld("EMPTY.BAK")), "2001-02-03 04:05:06");
  EXPECT_EQ(dos_time_of(session.handheld("LONGER.BAK")), "2030-12-31 23:59:58");
}

TEST(Simulator, AFetchBatchBringsTheListedFilesWithTheirDates) {
  TransferSession session;
  std::filesystem::create_directory(session.handheld("DOCS"));
  const std::string big = pattern_bytes(70000, 5);
  write_file(session.handheld("DOCS/X.TXT"), big);
  write_file(session.handheld("DOCS/Y.TXT"), "");
  write_file(session.handheld("DOCS/Z.DOC"), "not matched");
  set_file_time(session.handheld("DOCS/X.TXT"), 1988, 6, 7, 8, 9, 10);
  std::filesystem::create_directory(session.pc("IN"));
  const auto simulator = session.start_simulator({"--block-size", "1000", "--verbose"});

  const Finished fetch = session.run_qx({"/r", "a:\\docs\\*.txt", "IN"});
  EXPECT_EQ(fetch.exit_code, 0);
  EXPECT_EQ(fetch.output, waiting() + cleared() + file_line("Receiving ", "IN\\X.TXT", SUCCESSFUL) +
                              file_line("Receiving ", "IN\\Y.TXT", SUCCESSFUL) + summary(2, 2));
  EXPECT_EQ(stop_simulator(*simulator), "list A:\\DOCS\\*.TXT: 2 names: X.TXT Y.TXT\n"
                                        "fetch A:\\DOCS\\X.TXT: 70000 bytes\nfetch A:\\DOCS\\Y.TXT: 0 bytes\n");
  // The list of 14 bytes, then each FileReply and the data in blocks of 1000.
  std::vector<std::size_t> sent = {14, 11};
  sent.insert(sent.end(), 70, 1000);
  sent.push_back(11);
  EXPECT_EQ(simulator_blocks(simulator->errors(), "sent"), sent);
  EXPECT_EQ(read_file(session.pc("IN/X.TXT")), big);
  EXPECT_EQ(read_file(session.pc("IN/Y.TXT")), "");
  EXPECT_EQ(dos_time_of(session.pc("IN/X.TXT")), "1988-06-07 08:09:10");
}

TEST(Simulator, AListingShowsWhatTheHandheldHasOrWhyNot) {
  TransferSession session;
  for (const char* name : {"B.TXT", "A.TXT", "C.TXT", "D.TXT", "E.TXT", "F.TXT", "G.TXT", "H.TXT", "I.TXT",
                           "J.TXT", "K.TXT", "L.TXT"}) {
    write_file(session.handheld(name), name);
  }
  const auto simulator = session.start_simulator();
  struct Case {
    std::string pattern;
    std::string after_waiting;
  };
  const std::vector<Case> cases = {
      {"a.txt", "A.TXT\r\n" + found(1)},
      {"*.*", "A.TXT\r\nB.TXT\r\nC.TXT\r\nD.TXT\r\nE.TXT\r\nF.TXT\r\nG.TXT\r\nH.TXT\r\nI.TXT\r\nJ.TXT\r\nK.TXT\r\n"
              "L.TXT\r\n" + found(12)},
      {"*.DOC", found(0)},
      {"NODIR\\", "Path not found"},
  };
  for (const Case& c : cases) {
    const Finished listing = session.run_qx({"/l", c.pattern});
    EXPECT_EQ(listing.output, waiting() + cleared() + c.after_waiting) << c.pattern;
    EXPECT_EQ(listing.exit_code, 0) << c.pattern;
  }
  EXPECT_NE(stop_simulator(*simulator).find("list NODIR\\*.*: path not found"), std::string::npos);
}

TEST(Simulator, EachFailureOfASendEndsItsFileAndTheBatchGoesOn) {
  struct Case {
    const char* what;
    std::vector<std::string> options;
    bool second_simulator;  // the first one serves one request only
    std::vector<std::string> arguments;
    std::string output;
    int exit_code;
  };
  const std::string b_sent = file_line("Transmitting ", "B.TXT", SUCCESSFUL);
  const std::vector<Case> cases = {
      {"the names refused", {}, false, {"/t", "?.TXT", "?+.TXT"},
       file_line("Transmitting ", "A+.TXT", failed("Bad filename")) +
           file_line("Transmitting ", "B+.TXT", failed("Bad filename")) + summary(0, 2), 2},
      {"not stored", {"--refuse-store", "--once"}, true, {"/t", "?.TXT"},
       file_line("Transmitting ", "A.TXT", failed("Disk full or directory does not exist")) + b_sent +
           summary(1, 2), 1},
      {"a reply too long for its block", {"--fault", "too-long,dir=send", "--give-up", "1"}, false, {"/t", "?.TXT"},
       file_line("Transmitting ", "A.TXT", failed("Communications error")) + b_sent + summary(1, 2), 1},
  };
  for (const Case& c : cases) {
    TransferSession session;
    write_file(session.pc("A.TXT"), "first");
    write_file(session.pc("B.TXT"), "second");
    auto simulator = session.start_simulator(c.options);
    const auto qx = session.start_qx(c.arguments);
    if (c.second_simulator) {
      ASSERT_TRUE(simulator->wait(seconds(120))) << c.what;
      simulator = session.start_simulator();
    }
    const Finished send = finish(*qx);
    EXPECT_EQ(send.output, c.output) << c.what;
    EXPECT_EQ(send.exit_code, c.exit_code) << c.what;
  }
}

TEST(Simulator, ABadChecksumIsRetriedWithoutAWord) {
  TransferSession session;
  const std::string data = pattern_bytes(5000, 9);
  write_file(session.pc("A.BIN"), data);
  const auto simulator = session.start_simulator({"--fault", "bad-checksum,block=3", "--start-delay", "1"});
  const Finished send = session.run_qx({"/t", "A.BIN"});
  EXPECT_EQ(send.output, file_line("Transmitting ", "A.BIN", SUCCESSFUL) + summary(1, 1));
  EXPECT_EQ(send.exit_code, 0);
  EXPECT_EQ(read_file(session.handheld("A.BIN")), data);
}

TEST(Simulator, PcSideSearchesThatFindNothingOrFailWriteTheirSummary) {
  TransferSession session;
  const Finished none = session.run_qx({"/t", "NOSUCH.*"});
  EXPECT_EQ(none.output, "\tNo files found\r\n");
  EXPECT_EQ(none.exit_code, 0);
  const Finished missing_path = session.run_qx({"/t", "NODIR\\*.*"});
  EXPECT_EQ(missing_path.output, "");
  EXPECT_EQ(missing_path.exit_code, 2);
}

TEST(Simulator, OverwriteQuestionsAreAnsweredFromStandardInput) {
  TransferSession session;
  for (const char* name : {"A.TXT", "B.TXT", "C.TXT"}) {
    write_file(session.pc(name), std::string("new ") + name);
    write_file(session.handheld(name), "old");
  }
  const auto simulator = session.start_simulator();
  const auto qx = session.start_qx({"/t", "*.TXT"});
  std::size_t asked = 0;
  for (const char* answer : {"n", "y", "Y"}) {
    // Keys typed before the question would be read and lost by the Esc check.
    ASSERT_TRUE(qx->wait_for_output(QUESTION, seconds(120), asked)) << qx->output();
    asked = qx->output().find(QUESTION, asked) + 1;
    qx->write_input(answer);
  }
  const Finished send = finish(*qx);
  const std::string question_of = cleared() + "Transmitting ";
  EXPECT_EQ(send.output, waiting() + question_of + "A.TXT" + cleared() + "A.TXT" + QUESTION + "N \r\n" + cleared() +
                             waiting() + question_of + "B.TXT" + cleared() + "B.TXT" + QUESTION + "Y " +
                             question_of + "B.TXT" + SUCCESSFUL + cleared() + waiting() + question_of + "C.TXT" +
                             cleared() + "C.TXT" + QUESTION + "Y " + question_of + "C.TXT" + SUCCESSFUL +
                             cleared() + summary(2, 3));
  EXPECT_EQ(send.exit_code, 1);
  EXPECT_EQ(read_file(session.handheld("A.TXT")), "old");
  EXPECT_EQ(read_file(session.handheld("B.TXT")), "new B.TXT");
}

TEST(Simulator, AFetchDeclinedAtTheQuestionAsksTheHandheldNothing) {
  TransferSession session;
  write_file(session.pc("A.TXT"), "mine");
  write_file(session.handheld("A.TXT"), "theirs");
  write_file(session.handheld("B.TXT"), "new");
  const auto simulator = session.start_simulator();
  const auto qx = session.start_qx({"/r", "*.TXT"});
  ASSERT_TRUE(qx->wait_for_output(QUESTION, seconds(120))) << qx->output();
  qx->write_input("n");
  const Finished fetch = finish(*qx);
  EXPECT_EQ(fetch.output, waiting() + cleared() + waiting() + cleared() + "A.TXT" + QUESTION + "N \r\n" + cleared() +
                              file_line("Receiving ", "B.TXT", SUCCESSFUL) + summary(1, 2));
  EXPECT_EQ(fetch.exit_code, 1);
  EXPECT_EQ(read_file(session.pc("A.TXT")), "mine");
  EXPECT_EQ(stop_simulator(*simulator), "list *.TXT: 2 names: A.TXT B.TXT\nfetch B.TXT: 3 bytes\n");
}

TEST(Simulator, EscOrCtrlCAtTheQuestionEndsQxAtOnce) {
  for (const char* key : {"\x1b", "\x03"}) {
    TransferSession session;
    write_file(session.pc("A.TXT"), "new");
    write_file(session.handheld("A.TXT"), "old");
    write_file(session.pc("B.TXT"), "new");
    const auto simulator = session.start_simulator();
    const auto qx = session.start_qx({"/r", "A.TXT"});
    ASSERT_TRUE(qx->wait_for_output(QUESTION, seconds(120))) << qx->output();
    qx->write_input(key);
    const Finished fetch = finish(*qx);
    EXPECT_EQ(fetch.output, waiting() + cleared() + waiting() + cleared() + "A.TXT" + QUESTION);
    EXPECT_EQ(fetch.exit_code, 255);
    EXPECT_EQ(read_file(session.pc("A.TXT")), "new");
  }
}

TEST(Simulator, AFetchAnsweredYesThenAbsentLeavesThePcFileEmpty) {
  TransferSession session;
  write_file(session.pc("X.TXT"), "pc copy");
  write_file(session.handheld("X.TXT"), "handheld copy");
  const auto simulator = session.start_simulator();
  const auto qx = session.start_qx({"/r", "X.TXT"});
  ASSERT_TRUE(qx->wait_for_output(QUESTION, seconds(120))) << qx->output();
  std::filesystem::remove(session.handheld("X.TXT"));  // gone before the fetch request
  qx->write_input("y");
  const Finished fetch = finish(*qx);
  EXPECT_EQ(fetch.output, waiting() + cleared() + waiting() + cleared() + "X.TXT" + QUESTION + "Y " + waiting() +
                              cleared() + "Receiving X.TXT" + failed("File could not be opened") + cleared() +
                              summary(0, 1));
  EXPECT_EQ(fetch.exit_code, 2);
  EXPECT_EQ(read_file(session.pc("X.TXT")), "");
}

TEST(Simulator, AFetchThatCannotBeWrittenOnThePcIsRefusedToTheHandheld) {
  {
    TransferSession session;
    write_file(session.handheld("A.TXT"), "a");
    const auto simulator = session.start_simulator();
    const Finished fetch = session.run_qx({"/r", "A.TXT", "NODIR\\"});
    // The trial creation fails before the status line names the file.
    EXPECT_EQ(fetch.output, waiting() + cleared() + waiting() + failed("File could not be created") + cleared() +
                                summary(0, 1));
    EXPECT_EQ(fetch.exit_code, 2);
  }
  {
    // The PC's disk fills up: the rest is drained, the partial file
    // deleted, and the handheld told.
    TransferSession session;
    write_file(session.handheld("BIG.BIN"), pattern_bytes(100000, 4));
    write_file(session.handheld("SMALL.TXT"), "fits");
    const auto simulator = session.start_simulator();
    const auto qx = session.start_qx({"/r", "*.*"}, 50000);
    const Finished fetch = finish(*qx);
    EXPECT_EQ(fetch.output, waiting() + cleared() +
                                file_line("Receiving ", "BIG.BIN", failed("Disk full or directory does not exist")) +
                                file_line("Receiving ", "SMALL.TXT", SUCCESSFUL) + summary(1, 2));
    EXPECT_EQ(fetch.exit_code, 1);
    EXPECT_FALSE(file_exists(session.pc("BIG.BIN")));
    EXPECT_EQ(read_file(session.pc("SMALL.TXT")), "fits");
    EXPECT_NE(stop_simulator(*simulator).find("fetch BIG.BIN: 100000 bytes sent, not stored"), std::string::npos)
        << simulator->output();
  }
}

TEST(Simulator, AFailedListEndsTheFetchWithNothingFound) {
  TransferSession session;
  write_file(session.handheld("A.TXT"), "a");
  const auto simulator = session.start_simulator({"--fault", "too-long,dir=send", "--give-up", "1"});
  const Finished fetch = session.run_qx({"/r", "*.*"});
  EXPECT_EQ(fetch.output, waiting() + "Communications error\r\n" + cleared() + "\tNo files found\r\n");
  EXPECT_EQ(fetch.exit_code, 0);
}

TEST(Simulator, EscEndsTheBatchAndTheFilesAfterItCountAsNotSent) {
  {
    // No handheld at all: Esc while waiting for the first of three.
    TransferSession session;
    for (const char* name : {"A.TXT", "B.TXT", "C.TXT"}) write_file(session.pc(name), name);
    const auto qx = session.start_qx({"/t", "*.TXT"});
    ASSERT_TRUE(qx->wait_for_output("Waiting for connection ...", seconds(120)));
    qx->write_input("\x1b");
    const Finished send = finish(*qx);
    EXPECT_EQ(send.output, waiting() + cleared() + summary(0, 3));
    EXPECT_EQ(send.exit_code, 2);
  }
  {
    // A listing given up while waiting shows no files.
    TransferSession session;
    const auto qx = session.start_qx({"/l", "*.*"});
    ASSERT_TRUE(qx->wait_for_output("Waiting for connection ...", seconds(120)));
    qx->write_input("\x1b");
    const Finished listing = finish(*qx);
    EXPECT_EQ(listing.output, waiting() + cleared() + found(0));
    EXPECT_EQ(listing.exit_code, 0);
  }
  {
    // Esc during the second of three fetched files: the handheld stalls in
    // that file's data (block 9: list 1-2, first file 3-6, second 7-10).
    TransferSession session;
    for (const char* name : {"A.TXT", "B.TXT", "C.TXT"}) write_file(session.handheld(name), name);
    const auto simulator = session.start_simulator({"--fault", "stall,block=9,ticks=400", "--give-up", "1"});
    const auto qx = session.start_qx({"/r", "*.TXT"});
    ASSERT_TRUE(qx->wait_for_output("Receiving B.TXT", seconds(120))) << qx->output();
    qx->write_input("\x1b");
    const Finished fetch = finish(*qx);
    EXPECT_EQ(fetch.output, waiting() + cleared() + file_line("Receiving ", "A.TXT", SUCCESSFUL) + waiting() +
                                cleared() + "Receiving B.TXT" + cleared() + summary(1, 3));
    EXPECT_EQ(fetch.exit_code, 1);
    EXPECT_FALSE(file_exists(session.pc("C.TXT")));
  }
}

TEST(Simulator, AHandheldThatStartsLateIsServedWithoutAWord) {
  TransferSession session;
  write_file(session.handheld("A.TXT"), "late");
  const auto simulator = session.start_simulator({"--start-delay", "3"});
  const Finished fetch = session.run_qx({"/r", "A.TXT"});
  EXPECT_EQ(fetch.output, waiting() + cleared() + file_line("Receiving ", "A.TXT", SUCCESSFUL) + summary(1, 1));
  EXPECT_EQ(read_file(session.pc("A.TXT")), "late");
}

}  // namespace
}  // namespace qxtest
