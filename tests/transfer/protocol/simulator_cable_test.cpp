// QX.COM against corvantix-sim over a virtual cable, two programs at the two
// ends as in real use: a send, a fetch and a listing with their dates, on
// the cable itself and through QX's ppdev port and the printer-port
// stand-in, and
// what only a running program shows, its overwrite answers read from
// standard input and Esc or Ctrl-C there ending it.
#include <gtest/gtest.h>

#include "tests/support/patience.h"
#include "tests/transfer/protocol/transfer_session.h"

namespace qxtest {
namespace {

// The tests wait for this text and also compare it in the output; QX writes the answer's letter
// right after it.
const std::string QUESTION = " - overwrite (Y/N)? ";

TEST(SimulatorOverCable, ASendAFetchAndAListingArriveWithTheirBytesAndDatesOnTheCableAndThroughPpdev) {
  for (const bool through_ppdev : {false, true}) {
    SCOPED_TRACE(through_ppdev ? "through ppdev" : "on the cable");
    TransferSession session;
    if (through_ppdev) session.use_ppdev_stand_in();
    const std::string sent = filler(5000, 1), fetched = filler(3000, 2);
    write_file(session.pc("OUT.DAT"), sent);
    set_file_time(session.pc("OUT.DAT"), 2030, 12, 31, 23, 59, 58);
    write_file(session.handheld("IN.DAT"), fetched);
    set_file_time(session.handheld("IN.DAT"), 1988, 6, 7, 8, 9, 10);
    const auto simulator = session.start_simulator({"--block-size", "1024"});

    const QxEnded send = session.run_program({"/t", "out.dat"});
    EXPECT_EQ(send.output, file_line("Transmitting ", "OUT.DAT", SUCCESSFUL) + summary(1, 1));
    EXPECT_EQ(send.exit_code, 0);
    const QxEnded fetch = session.run_program({"/r", "in.dat"});
    EXPECT_EQ(fetch.output, waiting() + cleared() + file_line("Receiving ", "IN.DAT", SUCCESSFUL) + summary(1, 1));
    EXPECT_EQ(fetch.exit_code, 0);
    const QxEnded listing = session.run_program({"/l", "*.DAT"});
    EXPECT_EQ(listing.output, waiting() + cleared() + "IN.DAT\r\nOUT.DAT\r\n" + found(2));
    EXPECT_EQ(listing.exit_code, 0);

    simulator->stop();
    EXPECT_EQ(simulator->output(), "store OUT.DAT: 5000 bytes\nlist IN.DAT: 1 name: IN.DAT\nfetch IN.DAT: 3000 bytes\n"
                                   "list *.DAT: 2 names: IN.DAT OUT.DAT\n");
    EXPECT_EQ(read_file(session.handheld("OUT.DAT")), sent);
    EXPECT_EQ(dos_time_of(session.handheld("OUT.DAT")), "2030-12-31 23:59:58");
    EXPECT_EQ(read_file(session.pc("IN.DAT")), fetched);
    EXPECT_EQ(dos_time_of(session.pc("IN.DAT")), "1988-06-07 08:09:10");
  }
}

TEST(SimulatorOverCable, OverwriteQuestionsAreAnsweredFromStandardInput) {
  TransferSession session;
  for (const char* name : {"A.TXT", "B.TXT"}) {
    write_file(session.pc(name), std::string("new ") + name);
    write_file(session.handheld(name), "old");
  }
  const auto simulator = session.start_simulator();
  const auto qx = session.start_qx({"/t", "*.TXT"});
  std::size_t asked = 0;
  for (const char* answer : {"n", "y"}) {
    // Keys typed before the question would be read and lost by the Esc check.
    ASSERT_TRUE(qx->wait_for_output(QUESTION, test_support::PATIENCE, asked)) << qx->output();
    asked = qx->output().find(QUESTION, asked) + 1;
    qx->write_input(answer);
  }
  const QxEnded send = test_support::await_end(*qx);
  const std::string question_of = cleared() + "Transmitting ";
  EXPECT_EQ(send.output, waiting() + question_of + "A.TXT" + cleared() + "A.TXT" + QUESTION + "N \r\n" + cleared() +
                             waiting() + question_of + "B.TXT" + cleared() + "B.TXT" + QUESTION + "Y " +
                             question_of + "B.TXT" + SUCCESSFUL + cleared() + summary(1, 2));
  EXPECT_EQ(send.exit_code, 1);
  EXPECT_EQ(read_file(session.handheld("A.TXT")), "old");
  EXPECT_EQ(read_file(session.handheld("B.TXT")), "new B.TXT");
}

// The manual's example: printf 'yn' | qx /r '*.txt'. The answers wait in the
// pipe through the exchanges before the questions.
TEST(SimulatorOverCable, AnswersPipedAheadAnswerTheQuestionsInOrder) {
  TransferSession session;
  for (const char* name : {"A.TXT", "B.TXT"}) {
    write_file(session.pc(name), "mine");
    write_file(session.handheld(name), std::string("theirs ") + name);
  }
  const auto simulator = session.start_simulator();
  const auto qx = session.start_qx({"/r", "*.txt"});
  qx->write_input("yn");
  qx->close_input();
  const QxEnded fetch = test_support::await_end(*qx);
  EXPECT_EQ(fetch.output, waiting() + cleared() + waiting() + cleared() + "A.TXT" + QUESTION + "Y " + waiting() +
                              cleared() + "Receiving A.TXT" + SUCCESSFUL + cleared() + waiting() + cleared() + "B.TXT" +
                              QUESTION + "N \r\n" + cleared() + summary(1, 2));
  EXPECT_EQ(fetch.exit_code, 1);  // the file declined counts as not transferred
  EXPECT_EQ(read_file(session.pc("A.TXT")), "theirs A.TXT");
  EXPECT_EQ(read_file(session.pc("B.TXT")), "mine");
}

TEST(SimulatorOverCable, EscOrCtrlCAtTheQuestionEndsQxAtOnce) {
  for (const char* key : {"\x1b", "\x03"}) {
    TransferSession session;
    write_file(session.pc("A.TXT"), "new");
    write_file(session.handheld("A.TXT"), "old");
    const auto simulator = session.start_simulator();
    const auto qx = session.start_qx({"/r", "A.TXT"});
    ASSERT_TRUE(qx->wait_for_output(QUESTION, test_support::PATIENCE)) << qx->output();
    qx->write_input(key);
    const QxEnded fetch = test_support::await_end(*qx);
    EXPECT_EQ(fetch.output, waiting() + cleared() + waiting() + cleared() + "A.TXT" + QUESTION);
    EXPECT_EQ(fetch.exit_code, 255);
    EXPECT_EQ(read_file(session.pc("A.TXT")), "new");
  }
}

}  // namespace
}  // namespace qxtest
