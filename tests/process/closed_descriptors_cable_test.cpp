// Every program of the project, started with any of its standard
// descriptors closed (prog >&-), opens /dev/null on them before anything
// else: no file it opens becomes its standard output and takes in its texts.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <thread>

#include "platform/port/cable_format.h"
#include "tests/support/child_start.h"
#include "tests/support/patience.h"
#include "tests/support/wait_for.h"
#include "tests/transfer/protocol/transfer_session.h"

namespace {

using test_support::CLOSED;
using test_support::Child;
using test_support::ChildSetup;
using qxtest::TransferSession;


// Whether each descriptor in fds of the running child comes to be /dev/null.
bool comes_to_dev_null(const Child& child, const std::vector<int>& fds) {
  return test_support::wait_for(
      [&] {
        for (const int fd : fds) {
          if (test_support::descriptor_target(child.pid(), fd) != "/dev/null") return false;
        }
        return true;
      },
      test_support::PATIENCE);
}

void make_idle_cable(const std::string& path) {
  test_support::write_file(path, std::string{static_cast<char>(port::CABLE_PC_IDLE),
                                       static_cast<char>(port::CABLE_STATUS_IDLE)});
}

long size_of(const std::string& path) {
  struct stat info {};
  return stat(path.c_str(), &info) == 0 ? static_cast<long>(info.st_size) : -1;
}

struct ProgramCase {
  const char* what;
  std::vector<std::string> arguments;  // after the program's path
  std::vector<int> closed;
  bool on_terminal;  // qxmenu draws on its terminal: only standard error is closed
};

TEST(ClosedDescriptors, EveryProgramOpensDevNullOnTheClosedOnesAtStart) {
  const std::vector<ProgramCase> cases = {
      {"QX.COM", {"/s"}, {0, 1, 2}, false},
      {"corvantix-sim", {"serve", ".", "--cable", "CABLE"}, {0, 1, 2}, false},
      {"qx-portcheck", {"-s", "600"}, {0, 1, 2}, false},
      {"qxmenu", {}, {2}, true},
  };
  for (const ProgramCase& c : cases) {
    TransferSession session;
    make_idle_cable(session.cable);
    const std::string program = c.what == std::string("QX.COM") ? session.qx : qxtest::bin_dir() + "/" + c.what;
    ChildSetup setup{{program}, session.pc_dir, {"QX_PORT=cable:" + session.cable}};
    for (const std::string& argument : c.arguments) setup.argv.push_back(argument == "CABLE" ? session.cable : argument);
    setup.on_terminal = c.on_terminal;
    const int null = open("/dev/null", O_RDWR | O_CLOEXEC);
    setup.descriptors = {null, null, null};
    for (const int fd : c.closed) setup.descriptors[static_cast<std::size_t>(fd)] = CLOSED;
    Child child(setup);
    close(null);
    EXPECT_TRUE(comes_to_dev_null(child, c.closed)) << c.what;
    EXPECT_EQ(size_of(session.cable), 2) << c.what << ": nothing written into the cable";
  }
}

// A file received with a program's descriptors closed holds the data that
// came and nothing else, and the cable stays a cable.
TEST(ClosedDescriptors, AFileReceivedWithTheReceiversOutputClosedHoldsOnlyData) {
  struct Case {
    const char* what;
    const char* qx_switch;  // /r: QX receives, /t: the simulator does
    std::vector<std::string> simulator_options;
    std::vector<int> qx_closed;
    std::vector<int> simulator_closed;
    int exit_code;
  };
  const std::vector<Case> cases = {
      // The second data block is announced as 65535 bytes: the fetch fails
      // after the first, and QX writes its failure while the file is open.
      {"QX's output closed", "/r", {"--fault", "too-long,block=6,dir=send"}, {1, 2}, {}, 2},
      // --verbose tells every block on standard error while the file is open.
      {"the simulator's standard error closed", "/t", {"--verbose"}, {}, {2}, 0},
  };
  for (const Case& c : cases) {
    TransferSession session;
    const bool qx_receives = c.qx_switch == std::string("/r");
    const std::string data = test_support::filler(40'000, 7);
    test_support::write_file(qx_receives ? session.handheld("X.BIN") : session.pc("X.BIN"), data);
    const int null = open("/dev/null", O_RDWR | O_CLOEXEC);
    ChildSetup simulator{{qxtest::bin_dir() + "/corvantix-sim", "serve", session.handheld_dir, "--cable", session.cable},
                        "", {}};
    simulator.argv.insert(simulator.argv.end(), c.simulator_options.begin(), c.simulator_options.end());
    ChildSetup qx{{session.qx, c.qx_switch, "X.BIN"}, session.pc_dir, {"QX_PORT=cable:" + session.cable}};
    for (ChildSetup* setup : {&simulator, &qx}) setup->descriptors = {null, null, null};
    for (const int fd : c.simulator_closed) simulator.descriptors[static_cast<std::size_t>(fd)] = CLOSED;
    for (const int fd : c.qx_closed) qx.descriptors[static_cast<std::size_t>(fd)] = CLOSED;
    Child simulator_child(simulator);
    Child qx_child(qx);
    close(null);

    EXPECT_EQ(qx_child.wait_exit(test_support::PATIENCE), c.exit_code) << c.what;
    const std::string received = test_support::read_file(qx_receives ? session.pc("X.BIN") : session.handheld("X.BIN"));
    if (c.exit_code == 0) {
      EXPECT_TRUE(received == data) << c.what << ": " << received.size() << " bytes, not the file's " << data.size();
    } else {
      EXPECT_FALSE(received.empty()) << c.what;
      EXPECT_TRUE(received == data.substr(0, received.size()))
          << c.what << ": " << received.size() << " bytes that are not the start of the file and nothing else";
    }
    EXPECT_EQ(size_of(session.cable), 2) << c.what << ": nothing written into the cable";
  }
}

}  // namespace
