#pragma once
#include <cstdint>
#include <istream>
#include <sstream>
#include <string>
#include <vector>

#include "platform/port/port.h"
#include "platform/dos/clock.h"
#include "sim/wire.h"
#include "tests/support/fake_clock.h"
#include "tests/support/fiber.h"

namespace test_support {

// The simulated Corvantix, corvantix-sim's own code, at the handheld's end
// of the PC's port inside the test's process: it runs on a fiber on the fake
// clock, resumed whenever the PC changes its lines or a tick passes (all it
// can see), so a run interleaves the same way every time. Its time is the
// clock's peer view (FakeClock::peer_ticks), whose ticks may be offset. It takes
// corvantix-sim's command line without the cable ("serve FOLDER ...",
// "request ..."); a requester works in directory, where its local files are.
// The caller's current folder must stay the one it had when the handheld was
// made. What it tells and logs is collected apart from the test's output.
class SimulatedHandheld : public port::Port, private sim::Wire, private dos::Clock {
 public:
  // input: the requester's lines when the command line gives none.
  SimulatedHandheld(FakeClock& clock, std::vector<std::string> arguments, std::string directory = "",
                    std::istream* input = nullptr);
  ~SimulatedHandheld() override;
  SimulatedHandheld(const SimulatedHandheld&) = delete;
  SimulatedHandheld& operator=(const SimulatedHandheld&) = delete;

  void write_data(std::uint8_t value) override;
  std::uint8_t read_status() override;

  bool finished() const { return fiber_.finished(); }
  // corvantix-sim's exit code: 0, 1 when a request failed, 2 for a wrong
  // command line; -1 while it runs.
  int exit_code() const { return exit_code_; }
  std::string output();
  std::string errors();
  // The output so far, and a fresh start for what follows.
  std::string take_output();
  // Ends it in whatever it waits for, as a stop signal does.
  void stop();

 private:
  // sim::Wire
  std::uint8_t read_pc() override { return pc_lines_; }
  void write_status(std::uint8_t status) override { status_ = status; }
  // dos::Clock: each wait gives the PC its turn.
  std::uint32_t ticks() override;
  void idle(unsigned round) override;
  void sleep_until(std::uint32_t deadline) override;

  void run();
  void give_turn();
  void catch_up();

  FakeClock& clock_;
  std::vector<std::string> arguments_;
  std::string directory_;
  int folder_ = -1;         // directory_, open
  int caller_folder_ = -1;  // the caller's folder, open
  std::istream* input_;
  std::istringstream no_input_;
  Fiber fiber_;
  std::uint8_t pc_lines_;
  std::uint8_t status_;
  // What it saw when it last gave the PC its turn.
  std::uint8_t seen_pc_lines_ = 0xFF;
  std::uint32_t seen_tick_ = 0;
  bool stopping_ = false;
  int exit_code_ = -1;
  std::ostringstream out_;
  std::ostringstream err_;
};

}  // namespace test_support
