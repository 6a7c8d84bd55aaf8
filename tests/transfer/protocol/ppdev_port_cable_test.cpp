// QX's ppdev port, unchanged, through the printer-port stand-in
// (corvantix-sim parport) at the PC end of a cable whose other end the
// simulated Corvantix holds: a fetch over a PC file and server mode end as
// over the cable itself (a send, a fetch and a listing: simulator_cable_test),
// the port is set up whatever an earlier program left, released with the
// clock high on every way out, and a port that goes in the middle ends QX
// with one line, leaving a PC file it was replacing as it was.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <linux/parport.h>
#include <linux/ppdev.h>
#include <sys/ioctl.h>
#include <unistd.h>

#include <algorithm>
#include <csignal>

#include "tests/support/files.h"
#include "tests/support/patience.h"
#include "tests/support/port_stand_in.h"
#include "tests/support/wait_for.h"
#include "tests/transfer/protocol/transfer_session.h"

namespace qxtest {
namespace {

const std::string QUESTION = " - overwrite (Y/N)? ";
const std::string RELEASED_HIGH = "last claim: released\npc clock: high\n";

// A session whose QX reaches the cable through the stand-in.
struct PpdevSession : TransferSession {
  PpdevSession() { use_ppdev_stand_in(); }
};

std::size_t lines_in(const std::string& text) { return static_cast<std::size_t>(std::count(text.begin(), text.end(), '\n')); }

TEST(PpdevPort, AFetchOverAPcFileAndServerModeEndAsOverTheCable) {
  PpdevSession session;
  const std::string fetched = filler(1200, 2), served = filler(900, 3), kept = filler(700, 1);
  write_file(session.pc("IN.DAT"), "the PC's old copy");
  write_file(session.handheld("IN.DAT"), fetched);
  set_file_time(session.handheld("IN.DAT"), 1988, 6, 7, 8, 9, 10);
  {
    const auto simulator = session.start_simulator({"--block-size", "512"});
    const auto fetch = session.start_qx({"/r", "in.dat"});
    ASSERT_TRUE(fetch->wait_for_output(QUESTION, test_support::PATIENCE)) << fetch->output();
    fetch->write_input("y");
    ASSERT_TRUE(fetch->wait(test_support::PATIENCE)) << fetch->output();
    EXPECT_EQ(fetch->exit_code(), 0) << fetch->output() << fetch->errors();
    EXPECT_NE(fetch->output().find("IN.DAT" + QUESTION + "Y "), std::string::npos) << fetch->output();
    simulator->stop();
  }
  EXPECT_EQ(read_file(session.pc("IN.DAT")), fetched);
  EXPECT_EQ(dos_time_of(session.pc("IN.DAT")), "1988-06-07 08:09:10");
  EXPECT_TRUE(session.stand_in->wait_for_state("last claim: released")) << session.stand_in->state();
  EXPECT_NE(session.stand_in->state().find(RELEASED_HIGH), std::string::npos) << session.stand_in->state();

  write_file(session.pc("KEPT.DAT"), kept);
  set_file_time(session.pc("KEPT.DAT"), 2030, 12, 31, 23, 59, 58);
  write_file(session.handheld("UP.DAT"), served);
  set_file_time(session.handheld("UP.DAT"), 2001, 2, 3, 4, 5, 6);
  const auto server = session.start_qx({"/s"});
  const auto requests = session.start_requests({"store UP.DAT", "fetch KEPT.DAT to BACK.DAT", "quit"});
  ASSERT_TRUE(requests->wait(test_support::PATIENCE)) << requests->output() << requests->errors();
  ASSERT_TRUE(server->wait(test_support::PATIENCE)) << server->output();
  EXPECT_EQ(requests->output(), "store UP.DAT as UP.DAT: 900 bytes\nfetch KEPT.DAT: 700 bytes\nquit: sent\n");
  EXPECT_EQ(server->exit_code(), 0) << server->errors();
  EXPECT_EQ(read_file(session.pc("UP.DAT")), served);
  EXPECT_EQ(dos_time_of(session.pc("UP.DAT")), "2001-02-03 04:05:06");
  EXPECT_EQ(read_file(session.handheld("BACK.DAT")), kept);
  EXPECT_EQ(dos_time_of(session.handheld("BACK.DAT")), "2030-12-31 23:59:58");
  EXPECT_TRUE(session.stand_in->wait_for_state("claimed: no")) << session.stand_in->state();
  EXPECT_NE(session.stand_in->state().find(RELEASED_HIGH), std::string::npos) << session.stand_in->state();
}

// A program before QX left the port in another mode with its data lines
// turned round: on such a port the data register reaches no pin.
TEST(PpdevPort, APortLeftInAnotherModeAndDirectionIsSetUpAfterTheClaim) {
  PpdevSession session;
  const int fd = ::open(session.port.c_str(), O_RDWR | O_CLOEXEC);
  ASSERT_GE(fd, 0);
  int mode = IEEE1284_MODE_EPP;
  int reverse = 1;
  ASSERT_EQ(::ioctl(fd, PPCLAIM), 0);
  ASSERT_EQ(::ioctl(fd, PPSETMODE, &mode), 0);
  ASSERT_EQ(::ioctl(fd, PPDATADIR, &reverse), 0);
  ASSERT_EQ(::ioctl(fd, PPRELEASE), 0);
  ::close(fd);
  ASSERT_TRUE(session.stand_in->wait_for_state("direction: reverse")) << session.stand_in->state();

  write_file(session.pc("A.TXT"), "through a port set up again");
  const auto simulator = session.start_simulator();
  const QxEnded send = session.run_program({"/t", "a.txt"});
  EXPECT_EQ(send.exit_code, 0) << send.output;
  EXPECT_EQ(read_file(session.handheld("A.TXT")), "through a port set up again");
  EXPECT_NE(session.stand_in->state().find("mode: compat\ndirection: forward\n"), std::string::npos)
      << session.stand_in->state();
}

// A send of four data blocks, held in the middle: once the handheld has
// taken the first, it stops (SIGSTOP) and QX tries the next block again
// and again.
struct HeldSend {
  explicit HeldSend(PpdevSession& session) {
    write_file(session.pc("BIG.DAT"), filler(2000, 4));
    simulator = session.start_simulator({"--block-size", "512", "--verbose"});
    qx = session.start_qx({"/t", "big.dat"});
    if (!test_support::wait_for([&] { return simulator->errors().find("block 3 received, 512 bytes") != std::string::npos; },
                                test_support::PATIENCE)) {
      ADD_FAILURE() << "the send did not begin: " << simulator->errors() << qx->output();
    }
    simulator->signal(SIGSTOP);
  }
  ~HeldSend() {
    simulator->signal(SIGCONT);
    simulator->stop();
  }
  std::unique_ptr<Process> simulator;
  std::unique_ptr<Process> qx;
};

struct WayOut {
  const char* name;
  int signal;       // 0: the key instead
  const char* key;
  int exit_code;
};

void PrintTo(const WayOut& way, std::ostream* out) { *out << way.name; }

const WayOut WAYS_OUT[] = {
    {"Sigterm", SIGTERM, nullptr, 128 + SIGTERM},
    {"Sighup", SIGHUP, nullptr, 128 + SIGHUP},
    {"SigintAsCtrlCGives", SIGINT, nullptr, 128 + SIGINT},
    {"Esc", 0, "\x1b", 2},
};

class AWayOutInTheMiddleOfASend : public ::testing::TestWithParam<WayOut> {};

TEST_P(AWayOutInTheMiddleOfASend, ReleasesThePortWithTheClockHigh) {
  PpdevSession session;
  HeldSend held(session);
  ASSERT_TRUE(session.stand_in->wait_for_state("claimed: yes"));
  if (GetParam().signal != 0) held.qx->signal(GetParam().signal);
  else held.qx->write_input(GetParam().key);
  ASSERT_TRUE(held.qx->wait(test_support::PATIENCE)) << held.qx->output();
  EXPECT_EQ(held.qx->exit_code(), GetParam().exit_code) << held.qx->output();
  EXPECT_TRUE(session.stand_in->wait_for_state("claimed: no")) << session.stand_in->state();
  EXPECT_NE(session.stand_in->state().find(RELEASED_HIGH), std::string::npos) << session.stand_in->state();
}

INSTANTIATE_TEST_SUITE_P(Ways, AWayOutInTheMiddleOfASend, ::testing::ValuesIn(WAYS_OUT),
                         [](const ::testing::TestParamInfo<WayOut>& way) { return way.param.name; });

TEST(PpdevPort, APortThatGoesInTheMiddleEndsQxWithOneLineAndExitCode2) {
  PpdevSession session;
  HeldSend held(session);
  ASSERT_TRUE(session.stand_in->stop());
  ASSERT_TRUE(held.qx->wait(test_support::PATIENCE)) << held.qx->output();
  EXPECT_EQ(held.qx->exit_code(), 2);
  const std::string errors = held.qx->errors();
  EXPECT_EQ(lines_in(errors), 1u) << errors;
  EXPECT_EQ(errors.rfind("QX: printer port " + session.port + ": failed in the middle of the run: ", 0), 0u) << errors;
}

// The fetch is held (SIGSTOP of the simulator) once a first block of twelve
// is in the part-file, so that the port goes while it is still written.
TEST(PpdevPort, APortThatGoesInTheMiddleOfAReplacingFetchLeavesTheOldFileAndNoPartFile) {
  PpdevSession session;
  const std::string old = "the PC's own copy, which must survive";
  write_file(session.pc("X.TXT"), old);
  write_file(session.handheld("X.TXT"), filler(12 * 512, 8));
  const auto simulator = session.start_simulator({"--block-size", "512"});
  const auto qx = session.start_qx({"/r", "X.TXT"});
  ASSERT_TRUE(qx->wait_for_output(QUESTION, test_support::PATIENCE)) << qx->output();
  qx->write_input("y");
  ASSERT_TRUE(test_support::wait_for([&] { return test_support::part_file_size(session.pc_dir, "X.TXT") > 0; },
                                     test_support::PATIENCE)) << qx->output();
  simulator->signal(SIGSTOP);
  ASSERT_TRUE(session.stand_in->stop());
  ASSERT_TRUE(qx->wait(test_support::PATIENCE)) << qx->output();
  simulator->signal(SIGCONT);
  EXPECT_EQ(qx->exit_code(), 2) << qx->output();
  EXPECT_NE(qx->errors().find("failed in the middle of the run"), std::string::npos) << qx->errors();
  EXPECT_EQ(read_file(session.pc("X.TXT")), old);
  EXPECT_EQ(names_in(session.pc_dir), (std::vector<std::string>{"QX.COM", "X.TXT"}));
}

}  // namespace
}  // namespace qxtest
