// Every fault of the simulated Corvantix, on the real clock: QX and
// corvantix-sim as programs over the virtual cable, the simulator disturbing
// one block once (a wrong sync byte, a short stall, a wrong checksum, a wrong
// acknowledgement, a stall long enough to cut the byte off) on the first, a
// middle and the last block that goes each way during a fetch (QX /r), a send
// (QX /t), a listing (QX /l) and server mode's fetch and store (QX /s). Each
// replaces an older file at the other end.
//
// On the real clock the two ends' ticks fall where the machine puts them, so
// an equal wait may end first at either end: no outcome may depend on that.
// Each case ends as its table row says: the new file whole (the listing
// complete), or a clean failure that keeps the old file; either way no
// part-file is left, and a listing after it completes by itself.
#include <gtest/gtest.h>

#include <ostream>

#include "tests/support/patience.h"
#include "tests/transfer/protocol/transfer_session.h"

namespace qxtest {
namespace {

enum class Operation { fetch, send, listing, server_fetch, server_store };
enum class Place { first, middle, last };
enum class Outcome { completed, clean_failure };

struct Fault {
  const char* name;     // for the case's name
  const char* setting;  // the simulator's --fault, without its block and direction
};

// A stall under QX's edge timeout of 9 ticks only delays the byte; one of 20
// ticks cuts it off at both ends.
const Fault FAULTS[] = {
    {"bad_sync", "bad-sync"},
    {"stall", "stall,ticks=4"},
    {"bad_checksum", "bad-checksum"},
    {"wrong_ack", "wrong-byte,phase=ack"},
    {"cut", "stall,ticks=20"},
};

struct FaultCableCase {
  Fault fault;
  Operation operation;
  const char* direction;  // send: the simulator sends the block; receive: it receives it
  Place place;
  int block;  // the block's number in the simulator's run, counting both ways from 1
  Outcome expected;
};

const char* operation_name(Operation operation) {
  switch (operation) {
    case Operation::fetch: return "fetch";
    case Operation::send: return "send";
    case Operation::listing: return "listing";
    case Operation::server_fetch: return "server_fetch";
    case Operation::server_store: return "server_store";
  }
  return "";
}

const char* place_name(Place place) {
  switch (place) {
    case Place::first: return "first";
    case Place::middle: return "middle";
    case Place::last: return "last";
  }
  return "";
}

// "cut_on_last_block_to_pc_of_fetch"
std::string case_name(const FaultCableCase& c) {
  return std::string(c.fault.name) + "_on_" + place_name(c.place) + "_block" +
         (std::string(c.direction) == "send" ? "_to_pc" : "_to_handheld") + "_of_" + operation_name(c.operation);
}

void PrintTo(const FaultCableCase& c, std::ostream* out) { *out << case_name(c); }

// Three data blocks (128, 128 and 44 bytes): a first, a middle and a last.
constexpr std::size_t FILE_SIZE = 300;
const std::string BLOCK_SIZE = "128";
const std::string NAME = "DATA.BIN";
const std::string OLD = "the older file, kept unless the new one arrives whole\n";
const std::string NEW = filler(FILE_SIZE, 11);

// Where each block goes, in the order the simulator counts them:
//   fetch         the list request 1, its reply 2, the fetch request 3, its
//                 reply 4, the data 5 to 7, the final status 8
//   send          the request 1, the reply "exists" 2, the answer proceed 3,
//                 the data 4 to 6, the final status 7
//   listing       the request 1, the list 2 (one block: it has no middle or last)
//   server_fetch  the handheld's request 1, QX's reply 2, the data 3 to 5,
//                 the final status 6
//   server_store  the handheld's request 1, QX's reply "exists" 2, the answer
//                 proceed 3, the data 4 to 6, the final status 7
// A direction with only two blocks has no middle one.
struct Placed {
  Operation operation;
  const char* direction;
  Place place;
  int block;
};

const Placed PLACES[] = {
    {Operation::fetch, "send", Place::first, 2},           {Operation::fetch, "send", Place::middle, 6},
    {Operation::fetch, "send", Place::last, 7},            {Operation::fetch, "receive", Place::first, 1},
    {Operation::fetch, "receive", Place::middle, 3},       {Operation::fetch, "receive", Place::last, 8},
    {Operation::send, "receive", Place::first, 1},         {Operation::send, "receive", Place::middle, 5},
    {Operation::send, "receive", Place::last, 6},          {Operation::send, "send", Place::first, 2},
    {Operation::send, "send", Place::last, 7},             {Operation::listing, "receive", Place::first, 1},
    {Operation::listing, "send", Place::first, 2},         {Operation::server_fetch, "send", Place::first, 1},
    {Operation::server_fetch, "send", Place::last, 6},     {Operation::server_fetch, "receive", Place::first, 2},
    {Operation::server_fetch, "receive", Place::middle, 4}, {Operation::server_fetch, "receive", Place::last, 5},
    {Operation::server_store, "send", Place::first, 1},    {Operation::server_store, "send", Place::middle, 5},
    {Operation::server_store, "send", Place::last, 6},     {Operation::server_store, "receive", Place::first, 2},
    {Operation::server_store, "receive", Place::last, 7},
};

std::vector<FaultCableCase> table() {
  std::vector<FaultCableCase> cases;
  for (const Fault& fault : FAULTS) {
    for (const Placed& placed : PLACES) {
      cases.push_back({fault, placed.operation, placed.direction, placed.place, placed.block, Outcome::completed});
    }
  }
  return cases;
}

std::vector<std::string> fault_option(const FaultCableCase& c) {
  return {"--fault", std::string(c.fault.setting) + ",block=" + std::to_string(c.block) + ",dir=" + c.direction};
}

// How the case's run ended.
struct Ended {
  QxEnded qx;
  std::string simulator_output;  // one line a request
  std::string simulator_errors;  // the faults that fired
  int simulator_exit = 0;        // the request script's exit code
};

// A fetch, send or listing against the simulator serving its drive, the
// overwrite question answered yes; then the listing that follows it.
Ended run_served(const FaultCableCase& c, TransferSession& session, QxEnded& next_listing) {
  std::vector<std::string> options = fault_option(c);
  options.insert(options.end(), {"--block-size", BLOCK_SIZE});
  const auto simulator = session.start_simulator(options);
  Ended ended;
  const auto qx = session.start_qx(c.operation == Operation::fetch  ? std::vector<std::string>{"/r", NAME}
                                   : c.operation == Operation::send ? std::vector<std::string>{"/t", NAME}
                                                                    : std::vector<std::string>{"/l", "*.*"});
  qx->write_input("y");
  qx->close_input();
  ended.qx = test_support::await_end(*qx);
  next_listing = session.run_program({"/l", "*.*"});
  simulator->stop();
  ended.simulator_output = simulator->output();
  ended.simulator_errors = simulator->errors();
  return ended;
}

// The handheld fetching or storing through QX /s, then listing, then ending it.
Ended run_server(const FaultCableCase& c, TransferSession& session) {
  const std::string bs = " bs=" + BLOCK_SIZE;
  std::vector<std::string> script = fault_option(c);
  script.push_back(c.operation == Operation::server_fetch ? "fetch " + NAME + " to " + NAME + bs
                                                          : "store NEW.BIN as " + NAME + " yes" + bs);
  script.insert(script.end(), {"list *.*" + bs, "quit"});
  const auto qx = session.start_qx({"/s"});
  const auto requests = session.start_requests(script);
  Ended ended;
  EXPECT_TRUE(requests->wait(test_support::PATIENCE)) << "the requests did not end: " << requests->output();
  ended.simulator_exit = requests->exit_code();
  ended.simulator_output = requests->output();
  ended.simulator_errors = requests->errors();
  qx->close_input();
  ended.qx = test_support::await_end(*qx);
  return ended;
}

class FaultOnTheCable : public ::testing::TestWithParam<FaultCableCase> {};

TEST_P(FaultOnTheCable, EndsWholeOrCleanlyAndTheNextListingCompletes) {
  const FaultCableCase& c = GetParam();
  TransferSession session;
  const bool data_to_pc = c.operation == Operation::fetch || c.operation == Operation::server_store;
  const std::string target = data_to_pc ? session.pc(NAME) : session.handheld(NAME);
  const std::string source = data_to_pc ? session.handheld(c.operation == Operation::server_store ? "NEW.BIN" : NAME)
                                        : session.pc(NAME);
  write_file(source, NEW);
  write_file(target, OLD);
  const bool completed = c.expected == Outcome::completed;

  if (c.operation == Operation::server_fetch || c.operation == Operation::server_store) {
    const Ended ended = run_server(c, session);
    EXPECT_NE(ended.simulator_errors.find("corvantix-sim: fault "), std::string::npos)
        << "the fault did not fire: " << ended.simulator_errors;
    const std::string line = c.operation == Operation::server_fetch ? "fetch " + NAME + ": " + std::to_string(FILE_SIZE)
                                                                    : "store NEW.BIN as " + NAME + ": exists, overwritten, " +
                                                                          std::to_string(FILE_SIZE);
    EXPECT_EQ(ended.simulator_output.find(line + " bytes\n") != std::string::npos, completed)
        << ended.simulator_output << ended.simulator_errors;
    // The next request, the listing, is served whatever became of the first.
    EXPECT_NE(ended.simulator_output.find("list *.*: 2 names: " + NAME + " QX.COM\nquit: sent\n"), std::string::npos)
        << ended.simulator_output << ended.simulator_errors;
    EXPECT_EQ(ended.simulator_exit, completed ? 0 : 1) << ended.simulator_errors;
    EXPECT_EQ(ended.qx.exit_code, 0) << ended.qx.output;
  } else {
    QxEnded next_listing;
    const Ended ended = run_served(c, session, next_listing);
    EXPECT_NE(ended.simulator_errors.find("corvantix-sim: fault "), std::string::npos)
        << "the fault did not fire: " << ended.simulator_errors;
    const std::string listed = NAME + "\r\n" + found(1);
    if (c.operation == Operation::listing) {
      EXPECT_TRUE(ended.qx.output.ends_with(listed)) << ended.qx.output;
    } else {
      const std::string done = (c.operation == Operation::fetch ? "Receiving " : "Transmitting ") + NAME + SUCCESSFUL;
      EXPECT_EQ(ended.qx.output.find(done) != std::string::npos, completed) << ended.qx.output;
      EXPECT_EQ(ended.qx.output.find(" - Failed: ") != std::string::npos, !completed) << ended.qx.output;
    }
    EXPECT_EQ(ended.qx.exit_code, completed ? 0 : 2) << ended.qx.output << ended.simulator_errors;
    EXPECT_TRUE(next_listing.output.ends_with(listed)) << next_listing.output << ended.simulator_errors;
    EXPECT_EQ(next_listing.exit_code, 0);
  }

  // A listing moves no file: the handheld's stays the older one.
  EXPECT_EQ(read_file(target), completed && c.operation != Operation::listing ? NEW : OLD);
  // No part-file at either end.
  EXPECT_EQ(names_in(session.pc_dir), (std::vector<std::string>{NAME, "QX.COM"}));
  EXPECT_EQ(names_in(session.handheld_dir), c.operation == Operation::server_store
                                                ? std::vector<std::string>{"NEW.BIN"}
                                                : std::vector<std::string>{NAME});
}

INSTANTIATE_TEST_SUITE_P(EveryFaultOnFirstMiddleAndLastBlockBothWays, FaultOnTheCable, ::testing::ValuesIn(table()),
                         [](const ::testing::TestParamInfo<FaultCableCase>& param) { return case_name(param.param); });

}  // namespace
}  // namespace qxtest
