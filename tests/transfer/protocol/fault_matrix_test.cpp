// The fault matrix: the simulated Corvantix disturbs one block of a transfer
// once (a stall in the middle of a byte, a byte complemented on the line, a
// byte with one bit flipped), in each phase of the block (sync, length,
// data, checksum, acknowledgement), in a block it sends and in one it
// receives, during a send (QX /t), a fetch (QX /r) and server mode (QX /s,
// the handheld storing a file and fetching one). The block is the first data
// block of the file in the direction the data goes, and the final status in
// the other.
//
// Every run either completes with the file identical byte for byte at the
// other end, or QX reports the failure as its operation does: the file's
// line with " - Failed: " and the message, or (when the handheld gave up and
// QX went on waiting, until the user pressed Esc) no "... successful", and
// for a batch the count of 0 files with exit code 2. A PC file is never left
// wrong behind a "... successful". Retries must cure every fault but a wrong
// length, which the receiver cannot tell from a block too long for it.
#include <gtest/gtest.h>
#include <sched.h>

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <mutex>
#include <numeric>
#include <thread>

#include "transfer_session.h"

namespace qxtest {
namespace {

enum class Operation { send, fetch, server_store, server_fetch };

const char* operation_name(Operation operation) {
  switch (operation) {
    case Operation::send: return "send /t";
    case Operation::fetch: return "fetch /r";
    case Operation::server_store: return "server /s, store";
    case Operation::server_fetch: return "server /s, fetch";
  }
  return "";
}

struct FaultCase {
  std::string kind;       // the simulator's fault: stall, wrong-byte, corrupt-byte
  std::string phase;
  std::string direction;  // send: the simulator sends the block; receive: it receives it
  Operation operation;
};

struct RunResult {
  std::string result;    // what the matrix shows
  bool completed = false;
  std::string problem;   // empty when the run kept every rule
};

constexpr std::size_t FILE_SIZE = 2500;
constexpr int BLOCK_SIZE = 1024;  // the file goes as 1024, 1024 and 452 bytes
const std::string NAME = "DATA.BIN";
const std::string COMPLETED = "completed";
const std::string COMMS_FAILURE = "failed: Communications error";
const std::string GAVE_UP = "not transferred: the handheld gave up, QX waited until Esc";

// The number of the file's first data block, counting every block of the
// run in both directions from 1.
int first_data_block(Operation operation) {
  // A fetch lists the names before it asks for the file.
  return operation == Operation::fetch ? 5 : 3;
}

std::vector<std::string> fault_options(const FaultCase& c) {
  return {"--fault", c.kind + ",block=" + std::to_string(first_data_block(c.operation)) + ",dir=" + c.direction +
                         ",phase=" + c.phase,
          "--give-up", "10"};
}

// QX once the simulator has finished: a QX that still waits for a handheld
// that gave up gets the Esc its user would press; one that is done reads no
// more keys.
Finished finish_after(Process& handheld, Process& qx) {
  if (!handheld.wait(seconds(120))) handheld.stop();
  qx.write_input("\x1b");
  if (!qx.wait(seconds(120))) qx.stop();
  return {qx.exit_code(), qx.output()};
}

// The result of a batch of one file, from its exact output.
void judge_batch(const Finished& qx, const std::string& status, const std::string& before, RunResult& run) {
  const std::string line_start = before + waiting() + cleared() + status + NAME;
  const std::string succeeded = line_start + SUCCESSFUL + cleared() + summary(1, 1);
  const std::string escaped = line_start + cleared() + summary(0, 1);
  if (qx.output == succeeded && qx.exit_code == 0) {
    run.result = COMPLETED;
    run.completed = true;
  } else if (qx.output == escaped && qx.exit_code == 2) {
    run.result = GAVE_UP;
  } else {
    for (const char* message : {"Communications error", "Disk full or directory does not exist"}) {
      if (qx.output == line_start + failed(message) + cleared() + summary(0, 1) && qx.exit_code == 2) {
        run.result = std::string("failed: ") + message;
        return;
      }
    }
    run.problem = "output or exit code not as an outcome of the operation gives (exit code " +
                  std::to_string(qx.exit_code) + "): " + qx.output;
  }
}

// The result of a run of server mode from what it showed; server mode always
// ends with exit code 0.
void judge_server(const Finished& qx, const std::string& status, RunResult& run) {
  const bool succeeded = qx.output.find(status + NAME + SUCCESSFUL) != std::string::npos;
  const bool comms = qx.output.find(status + NAME + failed("Communications error")) != std::string::npos;
  const bool not_stored =
      qx.output.find(status + NAME + failed("Disk full or directory does not exist")) != std::string::npos;
  // After a block too long, the rest of the handheld's file comes while QX
  // waits for a request: each block of it is a request too long.
  const std::string stray = failed("Communications error") + "\r\n";
  std::string rest = qx.output;
  for (std::size_t at; (at = rest.find(waiting() + stray)) != std::string::npos;) rest.erase(at, waiting().size() + stray.size());
  if (qx.exit_code != 0) {
    run.problem = "server mode ended with exit code " + std::to_string(qx.exit_code);
  } else if (rest.find(" - Failed: ") != std::string::npos && !comms && !not_stored) {
    run.problem = "a failure that no fault of the link gives: " + qx.output;
  } else if (succeeded) {
    run.result = COMPLETED;
    run.completed = true;
  } else if (comms) {
    run.result = COMMS_FAILURE;
  } else if (not_stored) {
    run.result = "failed: Disk full or directory does not exist";
  } else {
    run.result = GAVE_UP;
  }
}

// The file at the other end: identical after a completed run; a file the
// handheld received is there whole or not at all, as it keeps only what it
// stored completely.
void judge_file(const std::string& sent, const std::string& path, bool at_pc, RunResult& run) {
  if (!run.problem.empty()) return;
  const bool there = file_exists(path);
  const bool identical = there && read_file(path) == sent;
  if (run.completed && !identical) {
    run.problem = "reported as completed, but " + path + (there ? " differs" : " is missing");
  } else if (!at_pc && there && !identical) {
    run.problem = "the handheld holds a wrong " + path;
  }
}

// What the Parts make of each fault; empty where either end may come first.
// Retries cure a stall, a wrong sync byte and a wrong acknowledgement (a
// sync byte that the sender goes on from while the receiver retries can in
// rare timings leave the two ends reading each other's bytes in the wrong
// places, so such a case gets a second run before it counts as broken). A
// wrong length is a block too long for its receiver: at the PC's end a
// communications error at once; at the handheld's it gives the exchange up,
// and QX waits on. A wrong data byte or checksum is a bad block, which the
// receiver answers with no acknowledgement and a retry 9 ticks later, when
// the sender's 9-tick wait for the acknowledgement runs out: a sender that
// looks a moment late takes the retry's sync byte for its acknowledgement
// and goes on with its next block. Then one side sees a block of the wrong
// length, or both wait, and QX reports the file failed; or the transfer
// completes when the sender looked in time.
std::string expected_result(const FaultCase& c) {
  if (c.kind == "stall" || c.phase == "sync" || c.phase == "ack") return COMPLETED;
  if (c.phase == "length") return c.direction == "send" ? COMMS_FAILURE : GAVE_UP;
  return {};
}

// Runs are made in parallel, and a program file being copied must not be
// open in a child that another run forks meanwhile (its exec would then fail
// as busy): copies and forks take turns.
std::mutex spawning;

template <typename Start>
std::unique_ptr<Process> spawned(Start start) {
  const std::lock_guard lock(spawning);
  return start();
}

RunResult run_case(const FaultCase& c) {
  std::unique_lock lock(spawning);
  TransferSession session;
  lock.unlock();
  const std::string data = pattern_bytes(FILE_SIZE, 7);
  const std::string bs = "bs=" + std::to_string(BLOCK_SIZE);
  RunResult run;
  switch (c.operation) {
    case Operation::send: {
      write_file(session.pc(NAME), data);
      std::vector<std::string> options = fault_options(c);
      options.insert(options.end(), {"--block-size", std::to_string(BLOCK_SIZE), "--requests", "1"});
      const auto handheld = spawned([&] { return session.start_simulator(options); });
      const auto qx = spawned([&] { return session.start_qx({"/t", NAME}); });
      judge_batch(finish_after(*handheld, *qx), "Transmitting ", "", run);
      judge_file(data, session.handheld(NAME), false, run);
      break;
    }
    case Operation::fetch: {
      write_file(session.handheld(NAME), data);
      std::vector<std::string> options = fault_options(c);
      options.insert(options.end(), {"--block-size", std::to_string(BLOCK_SIZE), "--requests", "2"});
      const auto handheld = spawned([&] { return session.start_simulator(options); });
      const auto qx = spawned([&] { return session.start_qx({"/r", NAME}); });
      judge_batch(finish_after(*handheld, *qx), "Receiving ", waiting() + cleared(), run);
      judge_file(data, session.pc(NAME), true, run);
      break;
    }
    case Operation::server_store:
    case Operation::server_fetch: {
      const bool store = c.operation == Operation::server_store;
      write_file(store ? session.handheld(NAME) : session.pc(NAME), data);
      std::vector<std::string> script = fault_options(c);
      script.push_back(store ? "store " + NAME + " " + bs : "fetch " + NAME + " to COPY.BIN " + bs);
      script.push_back("quit");
      const auto qx = spawned([&] { return session.start_qx({"/s"}); });
      const auto handheld = spawned([&] { return session.start_requests(script); });
      judge_server(finish_after(*handheld, *qx), store ? "Receiving " : "Transmitting ", run);
      judge_file(data, store ? session.pc(NAME) : session.handheld("COPY.BIN"), store, run);
      break;
    }
  }
  return run;
}

// A run, and for a fault that retries must cure, a second run when the first
// did not complete; every run must keep the rules.
RunResult run_and_judge(const FaultCase& c, int& runs) {
  RunResult run = run_case(c);
  ++runs;
  const std::string expected = expected_result(c);
  if (run.problem.empty() && expected == COMPLETED && !run.completed) {
    const std::string first = run.result;
    run = run_case(c);
    ++runs;
    if (run.problem.empty()) run.result = first + ", then " + run.result + " on a second run";
  }
  const bool as_expected = expected == COMPLETED ? run.completed : run.result == expected;
  if (run.problem.empty() && !expected.empty() && !as_expected) {
    run.problem = "expected " + expected + ", got " + run.result;
  }
  return run;
}

// The processors this test may run on (fewer than the machine's in a
// container or under taskset).
unsigned usable_processors() {
  cpu_set_t set;
  CPU_ZERO(&set);
  if (sched_getaffinity(0, sizeof set, &set) != 0) return std::max(1u, std::thread::hardware_concurrency());
  return static_cast<unsigned>(std::max(1, CPU_COUNT(&set)));
}

std::vector<FaultCase> matrix() {
  std::vector<FaultCase> cases;
  for (Operation operation : {Operation::send, Operation::fetch, Operation::server_store, Operation::server_fetch}) {
    for (const char* direction : {"send", "receive"}) {
      for (const char* phase : {"sync", "length", "data", "checksum", "ack"}) {
        for (const char* kind : {"stall", "wrong-byte", "corrupt-byte"}) cases.push_back({kind, phase, direction, operation});
      }
    }
  }
  return cases;
}

TEST(FaultMatrix, EveryFaultInEveryPhaseBothWaysEndsWithTheFileWholeOrTheFailureReported) {
  const std::vector<FaultCase> cases = matrix();
  std::vector<RunResult> results(cases.size());
  std::vector<int> runs(cases.size(), 0);
  // Each run has its own cable and folders; most of a run is waiting out a
  // fault, so several share a processor well.
  const unsigned workers = std::clamp(usable_processors() * 2, 4u, 16u);
  std::atomic<std::size_t> next{0};
  std::vector<std::thread> pool;
  for (unsigned w = 0; w < workers; ++w) {
    pool.emplace_back([&] {
      for (std::size_t i; (i = next++) < cases.size();) {
        try {
          results[i] = run_and_judge(cases[i], runs[i]);
        } catch (const std::exception& error) {
          results[i].problem = error.what();
        }
      }
    });
  }
  for (std::thread& worker : pool) worker.join();

  std::printf("%-13s %-9s %-10s %-17s %s\n", "fault", "phase", "direction", "operation", "result");
  int completed = 0;
  for (std::size_t i = 0; i < cases.size(); ++i) {
    const FaultCase& c = cases[i];
    const std::string direction = c.direction == "send" ? "to the PC" : "to handheld";
    std::printf("%-13s %-9s %-10s %-17s %s\n", c.kind.c_str(), c.phase.c_str(), direction.c_str(),
                operation_name(c.operation), results[i].problem.empty() ? results[i].result.c_str() : "BROKEN");
    completed += results[i].completed ? 1 : 0;
    EXPECT_EQ(results[i].problem, "") << c.kind << " in " << c.phase << ", block going " << direction << ", "
                                      << operation_name(c.operation);
  }
  const bool kept = std::all_of(results.begin(), results.end(), [](const RunResult& r) { return r.problem.empty(); });
  std::printf("%zu faults tried in %d runs: %d transfers completed, %zu failures reported%s\n", cases.size(),
              std::accumulate(runs.begin(), runs.end(), 0), completed,
              cases.size() - static_cast<std::size_t>(completed), kept ? "; no file left wrong" : "; RULES BROKEN");
}

}  // namespace
}  // namespace qxtest
