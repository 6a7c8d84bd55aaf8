#pragma once
#include <memory>
#include <string>
#include <vector>

#include "tests/support/child_process.h"
#include "tests/support/port_stand_in.h"
#include "tests/support/qx_program.h"
#include "tests/transfer/protocol/handheld_folders.h"

// One end-to-end run of QX over a virtual cable: a PC folder holding an
// English copy of QX.COM, a folder that serves as the handheld's drive, and
// the cable file.
namespace qxtest {

std::string bin_dir();

class TransferSession : public HandheldFolders {
 public:
  TransferSession();

  // QX at the PC end, run in the PC folder; its input stays open.
  std::unique_ptr<Process> start_qx(const std::vector<std::string>& arguments, long file_size_limit = -1);
  // QX at the PC end with its input at its end; waits for it to finish.
  QxEnded run_program(const std::vector<std::string>& arguments);
  // A second QX in server mode at the handheld end, run in the handheld folder.
  std::unique_ptr<Process> start_peer_server();
  // The simulated Corvantix serving the handheld folder, with options.
  std::unique_ptr<Process> start_simulator(const std::vector<std::string>& options = {});
  // The simulated Corvantix driving a QX /s with requests.
  std::unique_ptr<Process> start_requests(const std::vector<std::string>& script);

  std::string cable;
  std::string qx;
  // QX reaches the cable through its ppdev port and the printer-port
  // stand-in, which holds the cable's PC end.
  void use_ppdev_stand_in();

  std::string port;  // QX's QX_PORT: the cable's PC end, or the stand-in's device
  std::unique_ptr<test_support::PortStandIn> stand_in;
};

// Ends a server-mode QX with Esc and returns its whole output.
QxEnded end_with_escape(Process& server);

}  // namespace qxtest
