// The cable file as the machine may treat it, over the virtual cable: a
// second program at an end that one already holds, the file cut short in
// the middle of a transfer, and a handheld in server mode naming the cable
// or the program file. Each ends the way an unusable port does, or is
// refused, and nothing is lost.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <chrono>
#include <functional>
#include <filesystem>
#include <thread>

#include "tests/support/patience.h"
#include "tests/support/wait_for.h"
#include "tests/transfer/protocol/transfer_session.h"

namespace qxtest {
namespace {

constexpr off_t PC_BYTE = 0;
constexpr off_t HANDHELD_BYTE = 1;

// Whether condition comes to hold within a minute.
bool eventually(const std::function<bool()>& condition) {
  return test_support::wait_for(condition, test_support::PATIENCE);
}

// The process that holds the lock on one byte of the cable, 0 for none.
pid_t lock_holder(const std::string& cable, off_t byte) {
  const int fd = open(cable.c_str(), O_RDWR);
  if (fd < 0) return 0;
  struct flock lock {};
  lock.l_type = F_WRLCK;
  lock.l_whence = SEEK_SET;
  lock.l_start = byte;
  lock.l_len = 1;
  const bool asked = fcntl(fd, F_GETLK, &lock) == 0;
  close(fd);
  return asked && lock.l_type != F_UNLCK ? lock.l_pid : 0;
}

std::size_t lines_in(const std::string& text) { return static_cast<std::size_t>(std::count(text.begin(), text.end(), '\n')); }

struct SecondProgram {
  const char* name;
  off_t byte;  // the end's byte of the cable
  bool first_is_qx;
  bool second_is_qx;
};

void PrintTo(const SecondProgram& row, std::ostream* out) { *out << row.name; }

const SecondProgram SECOND_PROGRAMS[] = {
    {"TwoQxAtThePcEnd", PC_BYTE, true, true},
    {"TwoSimulatorsAtTheHandheldEnd", HANDHELD_BYTE, false, false},
    {"QxAfterTheSimulatorAtTheHandheldEnd", HANDHELD_BYTE, false, true},
};

class ASecondProgramAtOneEnd : public ::testing::TestWithParam<SecondProgram> {};

TEST_P(ASecondProgramAtOneEnd, EndsAtOnceNamingTheCableAndTheHolder) {
  const SecondProgram& row = GetParam();
  TransferSession session;
  // At the PC end QX /s holds the cable; at the handheld end the simulator.
  const auto first = row.first_is_qx ? session.start_qx({"/s"}) : session.start_simulator();
  ASSERT_TRUE(eventually([&] { return lock_holder(session.cable, row.byte) == first->pid(); }));

  const std::string port = row.byte == PC_BYTE ? "cable:" : "cable-peer:";
  ProcessOptions options{{row.second_is_qx ? session.qx : bin_dir() + "/corvantix-sim"}, session.pc_dir,
                         {{"QX_PORT", port + session.cable}}};
  if (!row.second_is_qx) options.argv.insert(options.argv.end(), {"serve", session.handheld_dir});
  if (row.second_is_qx && row.byte == PC_BYTE) options.argv.insert(options.argv.end(), {"/l", "*.*"});
  if (row.second_is_qx && row.byte == HANDHELD_BYTE) options.argv.push_back("/s");
  Process second(options);
  second.close_input();
  ASSERT_TRUE(second.wait(test_support::PATIENCE)) << "the second program did not end";
  EXPECT_EQ(second.exit_code(), 2);
  const std::string errors = second.errors();
  EXPECT_EQ(lines_in(errors), 1u) << errors;
  EXPECT_NE(errors.find(session.cable), std::string::npos) << errors;
  EXPECT_NE(errors.find("(pid " + std::to_string(first->pid()) + ")"), std::string::npos) << errors;
  EXPECT_EQ(lock_holder(session.cable, row.byte), first->pid());  // the first goes on holding its end
}

INSTANTIATE_TEST_SUITE_P(Ends, ASecondProgramAtOneEnd, ::testing::ValuesIn(SECOND_PROGRAMS),
                         [](const ::testing::TestParamInfo<SecondProgram>& row) { return row.param.name; });

// The cable is cut once the first of sixteen blocks has arrived: the rest
// keeps the transfer going while the test cuts it.
TEST(CableFile, CutShortDuringATransferEndsBothEndsWithOneLineEach) {
  TransferSession session;
  write_file(session.handheld("BIG.BIN"), filler(16 * 1024, 7));
  const auto simulator = session.start_simulator({"--block-size", "1024"});
  const auto qx = session.start_qx({"/r", "BIG.BIN"});
  ASSERT_TRUE(eventually([&] {
    std::error_code none;
    return std::filesystem::file_size(session.pc("BIG.BIN"), none) > 0 && !none;
  })) << qx->output();
  std::filesystem::resize_file(session.cable, 0);
  for (Process* end : {qx.get(), simulator.get()}) {
    ASSERT_TRUE(end->wait(test_support::PATIENCE));
    EXPECT_EQ(end->exit_code(), 2);
    const std::string errors = end->errors();
    EXPECT_EQ(lines_in(errors), 1u) << errors;
    EXPECT_NE(errors.find(session.cable + ": the "), std::string::npos) << errors;
    EXPECT_NE(errors.find("cut short while in use"), std::string::npos) << errors;
  }
}

// A fetch of the program file only reads it (the server-mode tests serve it).
TEST(CableFile, ServerModeRefusesTheCableAndAStoreOverTheProgramFile) {
  TransferSession session;
  write_file(session.handheld("SMALL.TXT"), "small");
  const std::string program = read_file(session.qx);
  const auto qx = session.start_qx({"/s"});
  const auto requests = session.start_requests({"fetch ..\\CABLE to cable.got", "store SMALL.TXT as ..\\cable yes",
                                                "store SMALL.TXT as qx.com yes", "quit"});
  ASSERT_TRUE(requests->wait(test_support::PATIENCE));
  ASSERT_TRUE(qx->wait(test_support::PATIENCE)) << qx->output();
  EXPECT_EQ(requests->output(), "fetch ..\\CABLE: refused\nstore SMALL.TXT as ..\\cable: refused\n"
                                "store SMALL.TXT as qx.com: refused\nquit: sent\n");
  EXPECT_EQ(qx->exit_code(), 0) << qx->errors();
  EXPECT_EQ(std::filesystem::file_size(session.cable), 2u);
  EXPECT_EQ(read_file(session.qx), program);
}

}  // namespace
}  // namespace qxtest
