#include "portcheck/cable_probe.h"

#include <utility>

#include "platform/port/cable_format.h"

namespace portcheck {

CableProbe::CableProbe(std::string path) : path_(std::move(path)) {}

std::optional<LinkLines> CableProbe::read_lines() {
  // The file may appear after the check started: the first end to start makes it.
  if (watched_ == nullptr) {
    watched_ = port::CableFile::watch(
        path_, "qx-portcheck: virtual cable " + path_ + ": the file was cut short while it was watched");
  }
  if (watched_ == nullptr) return std::nullopt;
  const std::uint8_t pc = port::load_cable_byte(watched_->bytes(), port::CABLE_PC_OFFSET);
  const std::uint8_t status = port::load_cable_byte(watched_->bytes(), port::CABLE_STATUS_OFFSET);
  return LinkLines{(pc & port::CABLE_PC_DATA) != 0, (pc & port::CABLE_PC_CLOCK) != 0,
                   (status & port::STATUS_SELECT) != 0, (status & port::STATUS_PAPER_END) != 0};
}

}  // namespace portcheck
