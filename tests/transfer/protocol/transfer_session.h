#pragma once
#include <memory>
#include <string>
#include <vector>

#include "tests/support/child_process.h"
#include "tests/support/expected_output.h"
#include "tests/support/files.h"
#include "tests/support/scratch_dir.h"

// One end-to-end run of QX over a virtual cable: a PC folder holding an
// English copy of QX.COM, a folder that serves as the handheld's drive, the
// cable file, and the pieces of QX's output that the tests put together.
namespace qxtest {

using namespace test_support;

std::string bin_dir();
// Where the test programs and the scripted handheld live.
std::string tests_dir();

struct Finished {
  int exit_code;
  std::string output;
};

class TransferSession {
 public:
  TransferSession();
  std::string pc(const std::string& name) const { return pc_dir + "/" + name; }
  std::string handheld(const std::string& name) const { return handheld_dir + "/" + name; }

  // QX at the PC end, run in the PC folder; its input stays open.
  std::unique_ptr<Process> start_qx(const std::vector<std::string>& arguments, long file_size_limit = -1);
  // QX at the PC end with its input at its end; waits for it to finish.
  Finished run_qx(const std::vector<std::string>& arguments);
  // A second QX in server mode at the handheld end, run in the handheld folder.
  std::unique_ptr<Process> start_peer_server();
  // The simulated Corvantix serving the handheld folder, with options.
  std::unique_ptr<Process> start_simulator(const std::vector<std::string>& options = {});
  // The simulated Corvantix driving a QX /s with requests.
  std::unique_ptr<Process> start_requests(const std::vector<std::string>& script);
  // The scripted handheld of handheld_script.cpp.
  std::unique_ptr<Process> start_script(const std::vector<std::string>& steps);

  ScratchDir scratch;
  std::string pc_dir;
  std::string handheld_dir;
  std::string cable;
  std::string qx;
};

// Ends a server-mode QX with Esc and returns its whole output.
Finished end_with_escape(Process& server);
// Sets a file's modification time (local time).
void set_file_time(const std::string& path, int year, int month, int day, int hour, int minute, int second);
// The packed DOS time and date of a file's modification, as "YYYY-MM-DD HH:MM:SS"
// rounded down to even seconds.
std::string dos_time_of(const std::string& path);
std::string pattern_bytes(std::size_t size, unsigned seed = 1);

}  // namespace qxtest
