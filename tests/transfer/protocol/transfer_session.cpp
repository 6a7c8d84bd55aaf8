/*
 * Runs programs at the two ends of one cable file and gathers how they end. The constructor
 * settles the cable path and port, and each start call adds the caller's words to a fixed command
 * line. The caller owns the returned Process.
 */
#include "tests/transfer/protocol/transfer_session.h"

#include <filesystem>

namespace qxtest {

std::string bin_dir() { return QX_BIN_DIR; }

// port is built from cable, so cable must stay declared before it in the class.
TransferSession::TransferSession() : cable(scratch / "cable"), port("cable:" + cable) {
  qx = english_qx(bin_dir(), pc_dir);
}

// Call this before start_qx, which reads port at launch.
void TransferSession::use_ppdev_stand_in() {
  stand_in = std::make_unique<test_support::PortStandIn>(scratch / "port", cable);
  port = stand_in->device();
}

std::unique_ptr<Process> TransferSession::start_qx(const std::vector<std::string>& arguments,
                                                  long file_size_limit) {
  ProcessOptions options{{qx}, pc_dir, {{"QX_PORT", port}}, file_size_limit};
  options.argv.insert(options.argv.end(), arguments.begin(), arguments.end());
  return std::make_unique<Process>(options);
}

QxEnded TransferSession::run_program(const std::vector<std::string>& arguments) {
  const auto process = start_qx(arguments);
  // Closed before the wait, so a QX that asks something meets end of input instead of waiting
  // forever.
  process->close_input();
  return test_support::await_end(*process);
}

std::unique_ptr<Process> TransferSession::start_peer_server() {
  const std::string peer_qx = handheld("QX.COM");
  // Without overwriting, a second start in one session would throw here.
  std::filesystem::copy_file(qx, peer_qx, std::filesystem::copy_options::overwrite_existing);
  return std::make_unique<Process>(
      ProcessOptions{{peer_qx, "/s"}, handheld_dir, {{"QX_PORT", "cable-peer:" + cable}}});
}

std::unique_ptr<Process> TransferSession::start_simulator(const std::vector<std::string>& options) {
  ProcessOptions run{{bin_dir() + "/corvantix-sim", "serve", handheld_dir, "--cable", cable}, "", {}};
  run.argv.insert(run.argv.end(), options.begin(), options.end());
  return std::make_unique<Process>(run);
}

std::unique_ptr<Process> TransferSession::start_requests(const std::vector<std::string>& script) {
  ProcessOptions run{{bin_dir() + "/corvantix-sim", "request", "--cable", cable}, handheld_dir, {}};
  run.argv.insert(run.argv.end(), script.begin(), script.end());
  return std::make_unique<Process>(run);
}

QxEnded end_with_escape(Process& server) {
  // Needs a server whose input is still open.
  server.write_input("\x1b");
  return test_support::await_end(server);
}

}  // namespace qxtest
