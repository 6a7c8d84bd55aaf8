// The fault matrix, in one process on the fake clock: the simulated
// Corvantix disturbs one block of a transfer once (a stall in the middle of
// a byte, a byte complemented on the line, a byte with one bit flipped), in
// each phase of the block (sync, length, data, checksum, acknowledgement), in
// a block it sends and in one it receives, during a send (QX /t), a fetch
// (QX /r) and server mode (QX /s, the handheld storing a file and fetching
// one). The block is the first data block of the file in the direction the
// data goes, and the final status in the other.
//
// On the fake clock both ends keep the same time on every run, so each case
// has one outcome, given with it: the file completes, identical byte for
// byte at the other end, or QX reports the failure as its operation does.
// A PC file is never left wrong behind a "... successful", and a file the
// handheld received is there whole or not at all.
#include <gtest/gtest.h>

#include <ostream>

#include "tests/transfer/protocol/in_process.h"

namespace qxtest {
namespace {

enum class Operation { send, fetch, server_store, server_fetch };
enum class Outcome {
  completed,      // the file whole at the other end, "... successful"
  comms_failure,  // the file's line ends " - Failed: Communications error"
  gave_up,        // the handheld gave up, QX waited until Esc: no file moved
};

struct FaultCase {
  std::uint64_t peer_offset;  // steps by which the handheld's ticks lead the PC's
  std::string kind;       // the simulator's fault: stall, wrong-byte, corrupt-byte
  std::string phase;      // sync, length, data, checksum, ack
  std::string direction;  // send: the simulator sends the block; receive: it receives it
  Operation operation;
  Outcome expected;
};

const char* operation_name(Operation operation) {
  switch (operation) {
    case Operation::send: return "send";
    case Operation::fetch: return "fetch";
    case Operation::server_store: return "server_store";
    case Operation::server_fetch: return "server_fetch";
  }
  return "";
}

const char* outcome_name(Outcome outcome) {
  switch (outcome) {
    case Outcome::completed: return "completed";
    case Outcome::comms_failure: return "failed: Communications error";
    case Outcome::gave_up: return "not transferred: the handheld gave up, QX waited until Esc";
  }
  return "";
}

// "stall_in_sync_to_pc_during_send"
std::string case_name(const FaultCase& c) {
  std::string name = c.kind + "_in_" + c.phase + (c.direction == "send" ? "_to_pc" : "_to_handheld") + "_during_" +
                     operation_name(c.operation);
  for (char& ch : name) ch = ch == '-' ? '_' : ch;
  return name + "_ticks_offset_" + std::to_string(c.peer_offset);
}

void PrintTo(const FaultCase& c, std::ostream* out) { *out << case_name(c); }

constexpr std::size_t FILE_SIZE = 2500;
constexpr int BLOCK_SIZE = 1024;  // the file goes as 1024, 1024 and 452 bytes
const std::string NAME = "DATA.BIN";

// The number of the file's first data block, counting every block of the
// run in both directions from 1.
int first_data_block(Operation operation) {
  // A fetch lists the names before it asks for the file.
  return operation == Operation::fetch ? 5 : 3;
}

std::string file_data() { return filler(FILE_SIZE, 7); }

std::vector<std::string> fault_options(const FaultCase& c) {
  return {"--fault", c.kind + ",block=" + std::to_string(first_data_block(c.operation)) + ",dir=" + c.direction +
                         ",phase=" + c.phase,
          "--give-up", "10"};
}

struct Ended {
  QxEnded qx;
  std::string file_at_other_end;  // "(none)" when there is none
};

Ended run_case(const FaultCase& c, InProcess& run) {
  const std::string data = file_data();
  const std::string bs = "bs=" + std::to_string(BLOCK_SIZE);
  std::vector<std::string> options = fault_options(c);
  std::string other_end;
  Ended result;
  switch (c.operation) {
    case Operation::send:
      write_file(run.pc(NAME), data);
      options.insert(options.end(), {"--block-size", std::to_string(BLOCK_SIZE), "--requests", "1"});
      run.serve(options);
      result.qx = run.qx({"/t", NAME});
      other_end = run.handheld(NAME);
      break;
    case Operation::fetch:
      write_file(run.handheld(NAME), data);
      options.insert(options.end(), {"--block-size", std::to_string(BLOCK_SIZE), "--requests", "2"});
      run.serve(options);
      result.qx = run.qx({"/r", NAME});
      other_end = run.pc(NAME);
      break;
    case Operation::server_store:
      write_file(run.handheld(NAME), data);
      options.insert(options.end(), {"store " + NAME + " " + bs, "quit"});
      run.request(options);
      result.qx = run.qx({"/s"});
      other_end = run.pc(NAME);
      break;
    case Operation::server_fetch:
      write_file(run.pc(NAME), data);
      options.insert(options.end(), {"fetch " + NAME + " to COPY.BIN " + bs, "quit"});
      run.request(options);
      result.qx = run.qx({"/s"});
      other_end = run.handheld("COPY.BIN");
      break;
  }
  result.file_at_other_end = file_exists(other_end) ? read_file(other_end) : "(none)";
  return result;
}

// What QX writes for a batch of the one file.
std::string batch_output(const FaultCase& c) {
  const bool fetch = c.operation == Operation::fetch;
  const std::string line_start =
      (fetch ? waiting() + cleared() : "") + waiting() + cleared() + (fetch ? "Receiving " : "Transmitting ") + NAME;
  switch (c.expected) {
    case Outcome::completed: return line_start + SUCCESSFUL + cleared() + summary(1, 1);
    case Outcome::comms_failure: return line_start + failed("Communications error") + cleared() + summary(0, 1);
    case Outcome::gave_up: return line_start + cleared() + summary(0, 1);
  }
  return "";
}

bool data_goes_to_pc(Operation operation) {
  return operation == Operation::fetch || operation == Operation::server_store;
}

// Whether the disturbed block is the final status, which goes against the
// data: the receiver of the data then holds all of it.
bool in_final_status(const FaultCase& c) { return (c.direction == "send") != data_goes_to_pc(c.operation); }

const std::string STRAY_REQUEST = waiting() + failed("Communications error") + "\r\n";

// Takes the stray requests off the output where they follow the failed
// store: after a data block too long, the handheld tries the block again
// while QX waits for a request, and each try is a request too long for QX.
// Returns how many there were.
int take_stray_requests(std::string& output, const std::string& after) {
  int strays = 0;
  const std::size_t at = output.find(after);
  if (at == std::string::npos) return 0;
  while (output.compare(at + after.size(), STRAY_REQUEST.size(), STRAY_REQUEST) == 0) {
    output.erase(at + after.size(), STRAY_REQUEST.size());
    ++strays;
  }
  return strays;
}

// What server mode writes for the one request before the quit: when the
// handheld gave up, QX is still in the exchange when Esc ends server mode;
// after a failed fetch the handheld's final status comes again, as a request
// of no known code, which QX ignores.
std::string server_output(const FaultCase& c) {
  const std::string line = cleared() + (c.operation == Operation::server_store ? "Receiving " : "Transmitting ") + NAME;
  const std::string start = waiting() + waiting() + line;
  switch (c.expected) {
    case Outcome::completed: return start + SUCCESSFUL + waiting() + "\r\n";
    case Outcome::comms_failure:
      return start + failed("Communications error") + "\r\n" + (in_final_status(c) ? waiting() : "") + waiting() +
             "\r\n";
    case Outcome::gave_up: return start + "\r\n";
  }
  return "";
}

// The file at the other end: whole when the transfer completed or only its
// final status was disturbed; otherwise a PC file stays as far as it was
// written (here: empty, as the first data block failed), and the handheld
// keeps nothing it did not store completely.
std::string expected_file(const FaultCase& c, const std::string& data) {
  if (c.expected == Outcome::completed || in_final_status(c)) return data;
  return data_goes_to_pc(c.operation) ? "" : "(none)";
}

class FaultMatrix : public ::testing::TestWithParam<FaultCase> {};

TEST_P(FaultMatrix, EndsAsExpected) {
  const FaultCase& c = GetParam();
  InProcess run;
  run.clock.offset_peer_ticks(c.peer_offset);
  const Ended result = run_case(c, run);
  EXPECT_NE(run.simulator->errors().find("corvantix-sim: fault " + c.kind), std::string::npos)
      << "the fault did not fire: " << run.simulator->errors();
  const bool server = c.operation == Operation::server_store || c.operation == Operation::server_fetch;
  std::string output = result.qx.output;
  if (c.operation == Operation::server_store && c.expected == Outcome::comms_failure) {
    EXPECT_GE(take_stray_requests(output, failed("Communications error") + "\r\n"), 1) << output;
  }
  EXPECT_EQ(output, server ? server_output(c) : batch_output(c)) << outcome_name(c.expected);
  // Server mode ends with exit code 0 whatever it served.
  EXPECT_EQ(result.qx.exit_code, server || c.expected == Outcome::completed ? 0 : 2);
  EXPECT_EQ(result.file_at_other_end, expected_file(c, file_data()));
}

// What each fault comes to. The link's retries cure a stall, a wrong sync
// byte, a bad data byte or checksum and a wrong acknowledgement. A wrong
// length is a block too long for its receiver: at the PC's end a
// communications error at once; at the handheld's it gives the exchange up,
// and QX waits on until Esc.
Outcome expected_outcome(const std::string& kind, const std::string& phase, const std::string& direction) {
  if (kind == "stall" || phase != "length") return Outcome::completed;
  return direction == "send" ? Outcome::comms_failure : Outcome::gave_up;
}

// The handheld's tick boundaries at, a quarter, half and three quarters of
// a tick before the PC's: a wait of the same length ends first at one end in
// some of these and at the other in the rest.
constexpr std::uint64_t PEER_TICK_OFFSETS[] = {0, FakeClock::STEPS_PER_TICK / 4, FakeClock::STEPS_PER_TICK / 2,
                                               3 * FakeClock::STEPS_PER_TICK / 4};

std::vector<FaultCase> matrix() {
  std::vector<FaultCase> cases;
  for (std::uint64_t offset : PEER_TICK_OFFSETS) {
  for (Operation operation : {Operation::send, Operation::fetch, Operation::server_store, Operation::server_fetch}) {
    for (const char* direction : {"send", "receive"}) {
      for (const char* phase : {"sync", "length", "data", "checksum", "ack"}) {
        for (const char* kind : {"stall", "wrong-byte", "corrupt-byte"}) {
          cases.push_back({offset, kind, phase, direction, operation, expected_outcome(kind, phase, direction)});
        }
      }
    }
  }
  }
  return cases;
}

INSTANTIATE_TEST_SUITE_P(EveryFaultInEveryPhaseBothWays, FaultMatrix, ::testing::ValuesIn(matrix()),
                         [](const ::testing::TestParamInfo<FaultCase>& param) { return case_name(param.param); });

}  // namespace
}  // namespace qxtest
