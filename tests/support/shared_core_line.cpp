#include "tests/support/shared_core_line.h"

#include "tests/support/fatal_check.h"

namespace test_support {
namespace {

// A wait reads the lines once or twice before it gives the processor up;
// a thousand readings in a row are a wait that never does.
constexpr unsigned READS_WITHOUT_A_TURN = 1000;

}  // namespace

void SharedCoreLine::idle(unsigned round) {
  clock_.idle(round);
  handheld_turn();
}

void SharedCoreLine::sleep_until(std::uint32_t deadline) {
  clock_.sleep_until(deadline);
  handheld_turn();
}

std::uint8_t SharedCoreLine::read_status() {
  check(++reads_since_turn_ < READS_WITHOUT_A_TURN, "QX waited on the lines without giving the processor up");
  return handheld_lines_;
}

void SharedCoreLine::handheld_turn() {
  line_.write_data(pc_lines_);
  handheld_lines_ = line_.read_status();
  reads_since_turn_ = 0;
}

}  // namespace test_support
