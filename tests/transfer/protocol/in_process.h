#pragma once
#include <memory>
#include <string>
#include <vector>

#include "tests/support/fake_clock.h"
#include "tests/support/qx_in_process.h"
#include "tests/support/scratch_dir.h"
#include "tests/support/simulated_handheld.h"
#include "tests/transfer/protocol/handheld_folders.h"

// A transfer test in one process: QX in the PC folder and the simulated
// Corvantix serving the handheld folder (or making requests from it) on one
// fake clock.
namespace qxtest {

// The port with nothing at its other end: the handheld's lines at rest.
class SilentLine : public port::Port {
 public:
  void write_data(std::uint8_t) override {}
  std::uint8_t read_status() override;
};

class InProcess : public HandheldFolders {
 public:
  InProcess() : in_pc_folder_(pc_dir) {}

  // The simulator serving the handheld folder with options.
  SimulatedHandheld& serve(const std::vector<std::string>& options = {});
  // The simulator making requests of QX from the handheld folder.
  SimulatedHandheld& request(const std::vector<std::string>& script, std::istream* input = nullptr);
  // QX run with the arguments against the simulator started last; answers
  // are the keys for its questions, and once the handheld has finished an
  // Esc gives up whatever QX still waits for.
  QxEnded qx(const std::vector<std::string>& arguments, const std::string& answers = "", long file_size_limit = -1);
  // QX run with keys of the test's own.
  QxEnded qx_with_keys(const std::vector<std::string>& arguments, dos::Keyboard& keys, long file_size_limit = -1);

  FakeClock clock;
  std::unique_ptr<SimulatedHandheld> simulator;

 private:
  InDirectory in_pc_folder_;
};

}  // namespace qxtest
