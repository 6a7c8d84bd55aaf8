#pragma once
#include <cstdint>
#include <optional>
#include <ostream>
#include <string>
#include <string_view>
#include <vector>

// Faults that the simulator injects into its own blocks on request, so that
// QX's answer to a disturbed link can be tested. Each fault fires once.
namespace sim {

enum class Phase { sync, length, data, checksum, ack };
enum class Direction { send, receive };  // the simulator sends / receives the block

enum class FaultKind {
  wrong_byte,    // the byte on the line is replaced by its complement
  corrupt_byte,  // one bit of the byte on the line is flipped
  stall,         // the handheld stops in the middle of the byte for a while
  too_long,      // the block is announced as 65535 bytes long
};

// A byte of the frame: its phase and its place in the phase. In the sync
// phase byte 0 is the receiver's 0x5A and byte 1 the sender's 0xA5; in the
// length phase 0 is the low byte; in the data phase the data byte's index.
struct FaultSetting {
  FaultKind kind = FaultKind::wrong_byte;
  std::uint64_t block = 1;               // from this block on (1 = the first)
  std::optional<Direction> direction;    // only a block going this way
  Phase phase = Phase::data;
  std::optional<std::uint32_t> byte;     // none: the first, or the simulator's own sync byte
  std::uint32_t stall_ticks = 20;
};

// Parses "KIND[,block=N][,dir=send|receive][,phase=P][,byte=K][,ticks=T]";
// throws Failure (failure.h) saying what is wrong.
void parse_fault(std::string_view text, FaultSetting& fault_setting);
std::string describe(const FaultSetting& fault_setting);

// What a fault does to one byte of the frame.
struct ByteFault {
  std::uint8_t flip_mask = 0;    // XORed into the byte as it travels
  std::uint32_t stall_ticks = 0;
  bool announce_too_long = false;
};

class FaultPlan {
 public:
  // Each fault that fires is told in a line on log.
  explicit FaultPlan(std::ostream& log) : log_(log) {}
  void add(const FaultSetting& fault_setting) { faults_.push_back({fault_setting, false}); }

  // Picks the fault, if any, that may fire in an attempt at this block.
  void begin_attempt(std::uint64_t block, Direction direction);
  // The fault for this byte of the attempt, marked as fired; a byte with no
  // fault gets an empty ByteFault.
  ByteFault at(Phase phase, std::uint32_t index);

 private:
  struct Pending {
    FaultSetting fault_setting;
    bool fired;
  };
  std::ostream& log_;
  std::vector<Pending> faults_;
  Pending* armed_ = nullptr;
  Direction direction_ = Direction::send;
};

}  // namespace sim
