/*
 * Lets a whole handheld session run in step with the PC code of a test, by turns and not in
 * parallel. A port call from the PC resumes the fiber through catch_up(), the session runs until
 * it next waits, and give_turn() yields back to that port call. The two sides meet in pc_lines_,
 * which the PC writes, and status_, which the session writes. stop() ends a waiting session by an
 * exception thrown inside the fiber, so that its stack unwinds.
 */
#include "tests/support/simulated_handheld.h"

#include <fcntl.h>
#include <unistd.h>

#include <cstdlib>
#include <stdexcept>

#include "platform/port/cable_format.h"
#include "sim/failure.h"
#include "sim/options.h"
#include "sim/session.h"
#include "sim/stop.h"
#include "sim/ticks.h"

namespace test_support {
namespace {

int open_folder(const std::string& folder) {
  const int fd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd < 0) throw std::runtime_error("cannot open " + folder);
  return fd;
}

// The handheld's folder current for as long as it lives, the caller's after.
class FolderWhile {
 public:
  FolderWhile(int folder, int caller) : caller_(caller) {
    // A folder of -1 means that no directory was given; the current folder then stays as it is.
    if (folder >= 0 && ::fchdir(folder) != 0) throw std::runtime_error("cannot enter the handheld's folder");
  }
  ~FolderWhile() {
    if (caller_ >= 0) static_cast<void>(::fchdir(caller_));
  }
  FolderWhile(const FolderWhile&) = delete;
  FolderWhile& operator=(const FolderWhile&) = delete;

 private:
  int caller_;
};

}  // namespace

SimulatedHandheld::SimulatedHandheld(FakeClock& clock, std::vector<std::string> arguments, std::string directory,
                                     std::istream* input)
    : clock_(clock),
      arguments_(std::move(arguments)),
      directory_(std::move(directory)),
      input_(input != nullptr ? input : &no_input_),
      fiber_([this] { run(); }),
      pc_lines_(port::CABLE_PC_IDLE),
      status_(port::CABLE_STATUS_IDLE) {
  if (!directory_.empty()) {
    folder_ = open_folder(directory_);
    caller_folder_ = open_folder(".");
  }
}

SimulatedHandheld::~SimulatedHandheld() {
  // Comes before the folders are closed, because the last resume still enters folder_ and returns
  // to caller_folder_.
  stop();
  if (folder_ >= 0) ::close(folder_);
  if (caller_folder_ >= 0) ::close(caller_folder_);
}

// corvantix-sim's run, with the fake line for the cable and the fake clock
// for its time.
void SimulatedHandheld::run() {
  std::vector<std::string> arguments = arguments_;
  arguments.insert(arguments.end(), {"--cable", "in-process"});
  sim::Options options;
  try {
    sim::parse_options(arguments, nullptr, options);
  } catch (const sim::Failure& failure) {
    err_ << "corvantix-sim: " << failure.what() << "\n";
    exit_code_ = 2;
    return;
  }
  try {
    // Inside the try, since a stop can arrive during the start delay too.
    sleep_until(ticks() + sim::seconds_to_ticks(options.start_delay_seconds));
    exit_code_ = sim::run_session(options, *this, *this, *input_, out_, err_);
  } catch (const sim::Stopped&) {
    exit_code_ = options.mode == sim::Mode::serve ? 0 : 1;
  }
  // A wrong command line returns earlier, with the constructor's idle status still in place.
  status_ = port::CABLE_STATUS_IDLE;  // its end of the cable closed
}

void SimulatedHandheld::write_data(std::uint8_t value) {
  pc_lines_ = value & (port::CABLE_PC_DATA | port::CABLE_PC_CLOCK);
  catch_up();
}

std::uint8_t SimulatedHandheld::read_status() {
  catch_up();
  return status_;
}

// The handheld runs only when there is something new for it to see: on the
// same lines at the same tick it would only wait on.
void SimulatedHandheld::catch_up() {
  if (fiber_.finished()) return;
  const std::uint32_t tick = clock_.peer_ticks();
  if (pc_lines_ == seen_pc_lines_ && tick == seen_tick_) return;
  const FolderWhile folder(folder_, caller_folder_);
  fiber_.resume();
}

void SimulatedHandheld::give_turn() {
  // Noted before the yield, because the PC changes its lines while the fiber is suspended.
  seen_pc_lines_ = pc_lines_;
  seen_tick_ = ticks();
  fiber_.yield();
  if (stopping_) throw sim::Stopped{};
}

std::uint32_t SimulatedHandheld::ticks() { return clock_.peer_ticks(); }

void SimulatedHandheld::idle(unsigned) { give_turn(); }

// The signed difference survives a wrap of the tick counter: deadline 5 at tick 0xFFFFFFFE is 7
// ahead and waits; at tick 8 it is -3 and returns.
void SimulatedHandheld::sleep_until(std::uint32_t deadline) {
  while (static_cast<std::int32_t>(deadline - ticks()) > 0) give_turn();
}

std::string SimulatedHandheld::output() { return out_.str(); }
std::string SimulatedHandheld::errors() { return err_.str(); }

std::string SimulatedHandheld::take_output() {
  std::string text = out_.str();
  out_.str({});
  return text;
}

void SimulatedHandheld::stop() {
  // A fiber that never started has nothing to unwind, and exit_code_ stays -1.
  if (fiber_.started() && !fiber_.finished()) {
    stopping_ = true;
    const FolderWhile folder(folder_, caller_folder_);
    fiber_.resume();
  }
}

}  // namespace test_support
