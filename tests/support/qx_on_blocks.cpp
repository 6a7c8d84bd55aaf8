/*
 * Plays one command line of QX against a handheld that works in whole blocks, and returns how the
 * run ended together with the blocks that passed. The handheld sits behind a fake line on a fake
 * clock, and a port wrapper can give that line the identity of a cable file. The keys ask the
 * handheld whether it has finished.
 */
#include "tests/support/qx_on_blocks.h"

#include <sys/stat.h>

#include <stdexcept>

#include "tests/support/fake_line.h"
#include "tests/support/qx_in_process.h"
#include "tests/support/sandbox.h"
#include "tests/support/test_keys.h"

namespace test_support {
namespace {

// A port that is the file of a virtual cable, its lines those of another port.
class LineOnCableFile : public port::Port {
 public:
  LineOnCableFile(port::Port& line, const std::string& cable_file) : line_(line) {
    if (!cable_file.empty() && stat(cable_file.c_str(), &file_) != 0) {
      throw std::runtime_error("no cable file " + cable_file);
    }
  }
  void write_data(std::uint8_t value) override { line_.write_data(value); }
  std::uint8_t read_status() override { return line_.read_status(); }
  bool is_file(dev_t device, ino_t inode) const override {
    // Without a cable file file_ stays zeroed, and the inode test makes the answer false even for
    // device 0 and inode 0.
    return file_.st_ino != 0 && device == file_.st_dev && inode == file_.st_ino;
  }

 private:
  port::Port& line_;
  struct stat file_ {};
};

}  // namespace

const std::string& fresh_folder() {
  sandbox().restore();
  return sandbox().path();
}

QxOnBlocks run_qx_on_blocks(const std::string& tail, std::vector<Bytes> blocks, char answer,
                            const std::string& cable_file) {
  BlockHandheld handheld(std::move(blocks));
  FakeClock clock;
  FakeLine line(clock, handheld);
  LineOnCableFile port(line, cable_file);
  // The lambda refers to handheld, which is declared earlier and so outlives keys.
  TestKeys keys(std::string(1, answer), [&handheld] { return handheld.finished(); }, true);
  // The tail goes in as one argument, blanks included.
  const QxEnded ended = run_qx_in_process({tail}, port, clock, keys);
  return {ended, handheld.passed()};
}

std::vector<Bytes> sent_by_pc(const QxOnBlocks& run) {
  std::vector<Bytes> sent;
  for (const auto& block : run.passed) {
    if (block.from_pc) sent.push_back(block.data);
  }
  return sent;
}

}  // namespace test_support
