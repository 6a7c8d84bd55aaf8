/*
 * Turns fault texts into settings and decides, byte by byte, when one of them disturbs the frame.
 * A text is cut at its commas, the first item is looked up as a kind and the others are applied as
 * settings. During an exchange, begin_attempt arms at most one waiting fault, and at hands it out
 * once the frame reaches the chosen byte. The two share armed_ and direction_, so begin_attempt
 * has to run before the bytes of an attempt are asked about.
 */
#include "sim/faults.h"

#include <charconv>

#include "sim/failure.h"

namespace sim {
namespace {

constexpr std::uint8_t WRONG_MASK = 0xFF;
// Flips bit 4 alone: 0x5A would travel as 0x4A.
constexpr std::uint8_t CORRUPT_MASK = 0x10;

struct KindName {
  std::string_view name;
  FaultKind kind;
  std::optional<Phase> phase;  // the phase that the name implies
};

constexpr KindName KIND_NAMES[] = {
    {"wrong-byte", FaultKind::wrong_byte, std::nullopt},
    {"corrupt-byte", FaultKind::corrupt_byte, std::nullopt},
    {"stall", FaultKind::stall, std::nullopt},
    {"too-long", FaultKind::too_long, Phase::length},
    {"bad-sync", FaultKind::wrong_byte, Phase::sync},
    {"bad-checksum", FaultKind::wrong_byte, Phase::checksum},
};

// The order must follow the Phase enum: a position is cast to a Phase when parsing and back when
// describing.
constexpr std::string_view PHASE_NAMES[] = {"sync", "length", "data", "checksum", "ack"};

// Succeeds only if the number uses up the text: "12" passes, while "12x", an empty text or a
// number too large for the type fails.
template <typename Number>
bool parse_number(std::string_view text, Number& value) {
  const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
  return error == std::errc{} && end == text.data() + text.size();
}

// Cuts the first item off rest: "stall,ticks=5" yields "stall" and leaves "ticks=5". Without a
// comma the whole text is the item and rest becomes empty, which ends the loop in parse_fault.
std::string_view next_item(std::string_view& rest) {
  const auto comma = rest.find(',');
  const std::string_view item = rest.substr(0, comma);
  rest = comma == std::string_view::npos ? std::string_view{} : rest.substr(comma + 1);
  return item;
}

void parse_setting(std::string_view key, std::string_view value, FaultSetting& fault_setting) {
  if (key == "block") {
    if (!parse_number(value, fault_setting.block) || fault_setting.block == 0) throw Failure("block must be 1 or more");
  } else if (key == "dir") {
    if (value == "send") fault_setting.direction = Direction::send;
    else if (value == "receive") fault_setting.direction = Direction::receive;
    else throw Failure("dir must be send or receive");
  } else if (key == "phase") {
    for (std::size_t i = 0; i < std::size(PHASE_NAMES); ++i) {
      if (value == PHASE_NAMES[i]) {
        fault_setting.phase = static_cast<Phase>(i);
        return;
      }
    }
    throw Failure("phase must be sync, length, data, checksum or ack");
  } else if (key == "byte") {
    std::uint32_t index = 0;
    if (!parse_number(value, index)) throw Failure("byte must be a number");
    fault_setting.byte = index;
  } else if (key == "ticks") {
    if (!parse_number(value, fault_setting.stall_ticks)) throw Failure("ticks must be a number");
  } else {
    throw Failure("unknown setting " + std::string(key));
  }
}

const char* phase_name(Phase phase) { return PHASE_NAMES[static_cast<int>(phase)].data(); }

const char* direction_name(Direction direction) {
  return direction == Direction::send ? "send" : "receive";
}

}  // namespace

void parse_fault(std::string_view text, FaultSetting& fault_setting) {
  fault_setting = FaultSetting{};
  std::string_view rest = text;
  const std::string_view kind = next_item(rest);
  const KindName* found = nullptr;
  for (const KindName& entry : KIND_NAMES) {
    if (entry.name == kind) found = &entry;
  }
  if (found == nullptr) throw Failure("unknown fault " + std::string(kind));
  fault_setting.kind = found->kind;
  // Set before the settings are read, so a phase given in the text replaces the implied one;
  // too-long is put back to the length phase below.
  if (found->phase) fault_setting.phase = *found->phase;
  while (!rest.empty()) {
    const std::string_view item = next_item(rest);
    const auto equals = item.find('=');
    if (equals == std::string_view::npos) throw Failure("expected KEY=VALUE, not " + std::string(item));
    parse_setting(item.substr(0, equals), item.substr(equals + 1), fault_setting);
  }
  if (fault_setting.kind == FaultKind::too_long) {
    // Only a sender announces a length.
    if (fault_setting.direction == Direction::receive) throw Failure("too-long applies to blocks the simulator sends");
    fault_setting.direction = Direction::send;
    fault_setting.phase = Phase::length;
  }
}

std::string describe(const FaultSetting& fault_setting) {
  static constexpr const char* KINDS[] = {"wrong-byte", "corrupt-byte", "stall", "too-long"};
  std::string text = KINDS[static_cast<int>(fault_setting.kind)];
  text += " block " + std::to_string(fault_setting.block);
  if (fault_setting.direction) text += std::string(" ") + direction_name(*fault_setting.direction);
  text += std::string(" ") + phase_name(fault_setting.phase);
  if (fault_setting.byte) text += " byte " + std::to_string(*fault_setting.byte);
  return text;
}

// Tries the faults in the order they were added and arms the first unfired one that fits. The
// block is a lower bound: a fault set for block 3 still fits block 5. Since armed_ points into
// faults_, no fault may be added during an attempt.
void FaultPlan::begin_attempt(std::uint64_t block, Direction direction) {
  armed_ = nullptr;
  direction_ = direction;
  for (Pending& pending : faults_) {
    const FaultSetting& fault_setting = pending.fault_setting;
    if (pending.fired || block < fault_setting.block) continue;
    if (fault_setting.direction && *fault_setting.direction != direction) continue;
    armed_ = &pending;
    return;
  }
}

ByteFault FaultPlan::at(Phase phase, std::uint32_t index) {
  if (armed_ == nullptr || armed_->fault_setting.phase != phase) return {};
  const FaultSetting& fault_setting = armed_->fault_setting;
  // The simulator's own sync byte: 0x5A when it receives, 0xA5 when it sends.
  const std::uint32_t wanted =
      fault_setting.byte.value_or(phase == Phase::sync && direction_ == Direction::send ? 1 : 0);
  // The fault stays armed for a later byte. If the attempt ends before that byte, it has not fired
  // and can be armed again.
  if (wanted != index) return {};
  // Marking it fired lets the retry of a spoiled block run without it, and disarming it leaves no
  // second fault for this attempt.
  armed_->fired = true;
  armed_ = nullptr;
  log_ << "corvantix-sim: fault " << describe(fault_setting) << " fired" << std::endl;
  ByteFault fault;
  switch (fault_setting.kind) {
    case FaultKind::wrong_byte: fault.flip_mask = WRONG_MASK; break;
    case FaultKind::corrupt_byte: fault.flip_mask = CORRUPT_MASK; break;
    case FaultKind::stall: fault.stall_ticks = fault_setting.stall_ticks; break;
    case FaultKind::too_long: fault.announce_too_long = true; break;
  }
  return fault;
}

}  // namespace sim
