/*
 * Builds a simulated handheld on the test's fake clock, then runs QX against it in the same
 * process. Starting a simulator replaces the one before, and a run uses whichever was started
 * last, or a silent line if there is none.
 */
#include "tests/transfer/protocol/in_process.h"

#include "platform/port/cable_format.h"

namespace qxtest {

std::uint8_t SilentLine::read_status() { return port::CABLE_STATUS_IDLE; }

SimulatedHandheld& InProcess::serve(const std::vector<std::string>& options) {
  std::vector<std::string> arguments = {"serve", handheld_dir};
  arguments.insert(arguments.end(), options.begin(), options.end());
  // The old simulator is destroyed here, so a reference returned by an earlier serve or request
  // must not be used again.
  simulator = std::make_unique<SimulatedHandheld>(clock, arguments);
  return *simulator;
}

SimulatedHandheld& InProcess::request(const std::vector<std::string>& script, std::istream* input) {
  std::vector<std::string> arguments = {"request"};
  arguments.insert(arguments.end(), script.begin(), script.end());
  simulator = std::make_unique<SimulatedHandheld>(clock, arguments, handheld_dir, input);
  return *simulator;
}

QxEnded InProcess::qx(const std::vector<std::string>& arguments, const std::string& answers, long file_size_limit) {
  const SimulatedHandheld* peer = simulator.get();
  // With no simulator the condition holds from the start, so a run on the silent line can still be
  // ended.
  TestKeys keys(answers, [peer] { return peer == nullptr || peer->finished(); });
  return qx_with_keys(arguments, keys, file_size_limit);
}

QxEnded InProcess::qx_with_keys(const std::vector<std::string>& arguments, dos::Keyboard& keys, long file_size_limit) {
  if (simulator) return run_qx_in_process(arguments, *simulator, clock, keys, file_size_limit);
  SilentLine silent;
  return run_qx_in_process(arguments, silent, clock, keys, file_size_limit);
}

}  // namespace qxtest
