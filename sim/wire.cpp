/*
 * Carries the link over the two bytes of a cable file, from either end. CableEnd::open has to
 * succeed before a read or write, because bytes_ is null until then. At the PC's end both
 * directions pass through one translation, so callers work with the same PC and status bits at
 * either end.
 */
#include "sim/wire.h"

#include <cstring>

#include "platform/port/cable_format.h"
#include "sim/failure.h"

namespace sim {
namespace {

// Bits other than Select and Paper End are dropped; with both set the result is D0 and D1, 3.
std::uint8_t status_to_pc(std::uint8_t status) {
  return static_cast<std::uint8_t>(((status & port::STATUS_SELECT) != 0 ? port::CABLE_PC_DATA : 0) |
                                   ((status & port::STATUS_PAPER_END) != 0 ? port::CABLE_PC_CLOCK : 0));
}

std::string cable_problem(const std::string& path, bool pc_end, const port::CableFailure& failure) {
  using Step = port::CableFailure::Step;
  const auto cannot = [&](const char* action) {
    return std::string("cannot ") + action + " " + path + ": " + std::strerror(failure.error);
  };
  switch (failure.step) {
    case Step::CREATE: return cannot("create");
    case Step::OPEN: return cannot("open");
    case Step::LOCK: return cannot("lock");
    case Step::MAP: return cannot("map");
    case Step::EXAMINE:
    case Step::FORM: return path + " is not a cable file (a regular file of exactly 2 bytes)";
    case Step::LEVELS: return path + " is not a cable file (" + port::stray_levels(failure) + ")";
    case Step::IN_USE:
      return path + ": its " + std::string(pc_end ? "PC" : "handheld") + " end is in use by another program" +
             (failure.holder > 0 ? " (pid " + std::to_string(failure.holder) + ")" : std::string());
  }
  return {};
}

}  // namespace

CableEnd::~CableEnd() {
  // Without a successful open there is no byte to write to. The write comes before file_ is
  // destroyed, while the bytes are still mapped.
  if (file_ != nullptr) write_status(port::CABLE_STATUS_IDLE);
}

void CableEnd::open(const std::string& path) {
  try {
    file_ = std::make_unique<port::CableFile>(path, pc_end_ ? port::CableEnd::PC : port::CableEnd::HANDHELD,
                                              "corvantix-sim: " + path + ": the cable file was cut short while in use");
  } catch (const port::CableFailure& failure) {
    throw Failure(cable_problem(path, pc_end_, failure));
  }
  // Reached only when the file was opened; after a failure both members keep their earlier values.
  bytes_ = file_->bytes();
}

std::uint8_t CableWire::read_pc() {
  if (pc_end_) return status_to_pc(port::load_cable_byte(bytes_, port::CABLE_STATUS_OFFSET));
  return port::load_cable_byte(bytes_, port::CABLE_PC_OFFSET);
}

void CableWire::write_status(std::uint8_t status) {
  if (pc_end_) {
    port::store_cable_byte(bytes_, port::CABLE_PC_OFFSET, status_to_pc(status));
  } else {
    port::store_cable_byte(bytes_, port::CABLE_STATUS_OFFSET, status);
  }
}

}  // namespace sim
