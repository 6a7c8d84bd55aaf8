/*
 * Turns one end of a cable file into a Port. The constructor goes through hold(), which takes the
 * file for the chosen end and rewords a CableFailure as a PortError with the text that refusal()
 * builds. After that write_data() and read_status() touch one byte each, and as_status() puts the
 * PC's byte into the layout of a status register, so callers at both ends work as with a printer
 * port.
 */
#include "platform/port/cable_port.h"

#include <cstring>

#include "platform/dos/way_out.h"
#include "platform/port/cable_format.h"
#include "platform/port/port_error.h"

namespace port {
namespace {

constexpr const char* REMEDY = "give QX_PORT=cable:PATH or cable-peer:PATH a file in a folder you may write to";

const char* end_name(CableEnd end) { return end == CableEnd::PC ? "PC end" : "handheld end"; }

// The one line QX ends with when the cable file cannot be used.
std::string refusal(const std::string& path, CableEnd end, const CableFailure& failure) {
  using Step = CableFailure::Step;
  // The five steps that fail with an errno share this wording. FORM, LEVELS and IN_USE carry their
  // own remedy, since a writable folder would not help there.
  const auto cannot = [&](const char* action) {
    return std::string("cannot ") + action + ": " + std::strerror(failure.error) + "; " + REMEDY;
  };
  std::string why;
  switch (failure.step) {
    case Step::CREATE: why = cannot("create it"); break;
    case Step::OPEN: why = cannot("open it"); break;
    case Step::EXAMINE: why = cannot("examine it"); break;
    case Step::LOCK: why = cannot("lock it"); break;
    case Step::MAP: why = cannot("map it"); break;
    case Step::FORM: {
      const std::string what =
          failure.regular ? "it holds " + std::to_string(failure.size) + " bytes" : std::string("not a regular file");
      why = "not a cable file (" + what +
            ", a cable file holds exactly 2 bytes); remove it or name another file in QX_PORT";
      break;
    }
    case Step::LEVELS:
      why = "not a cable file (" + stray_levels(failure) + "); remove it or name another file in QX_PORT";
      break;
    case Step::IN_USE:
      // A holder of 0 means that the process could not be told, so the pid is left out.
      why = std::string("its ") + end_name(end) + " is in use by another program" +
            (failure.holder > 0 ? " (pid " + std::to_string(failure.holder) + ")" : std::string()) +
            "; end that program or give QX_PORT another cable file";
      break;
  }
  return "QX: virtual cable " + path + ": " + why;
}

// The failure must leave here as a PortError: current_port() catches that type alone to end the
// program with one line and exit code 2.
CableFile hold(const std::string& path, CableEnd end) {
  try {
    return CableFile(path, end,
                     "QX: virtual cable " + path +
                         ": the file was cut short while in use; end the program at its other end, remove the "
                         "file and start again",
                     dos::leave_nothing_behind);
  } catch (const CableFailure& failure) {
    throw PortError(refusal(path, end, failure));
  }
}

// The handheld end sees D0 as Select and D1 as Paper End, and back.
constexpr std::uint8_t as_status(std::uint8_t pc_lines) {
  // Bit 0 moves to bit 4 and bit 1 to bit 5, so 0x02 (clock high, data low) becomes 0x20. The mask
  // keeps other bits of the byte out of the status.
  return static_cast<std::uint8_t>((pc_lines & (CABLE_PC_DATA | CABLE_PC_CLOCK)) << 4);
}
static_assert(as_status(CABLE_PC_IDLE) == CABLE_STATUS_IDLE);
static_assert(as_status(CABLE_PC_DATA) == STATUS_SELECT);

}  // namespace

CablePort::CablePort(const std::string& path, CableEnd end) : end_(end), file_(hold(path, end)) {}

bool CablePort::is_file(dev_t device, ino_t inode) const { return file_.is_file(device, inode); }

void CablePort::write_data(std::uint8_t value) {
  // Bits other than the two lines are dropped: a value of 0xFF is stored as 0x03 by the PC end and
  // as 0x30 by the handheld end.
  const std::uint8_t lines = value & (CABLE_PC_DATA | CABLE_PC_CLOCK);
  if (end_ == CableEnd::PC) {
    store_cable_byte(file_.bytes(), CABLE_PC_OFFSET, lines);
  } else {
    store_cable_byte(file_.bytes(), CABLE_STATUS_OFFSET, as_status(lines));
  }
}

std::uint8_t CablePort::read_status() {
  // The handheld end has already stored its byte in status layout, so the PC end takes it as it
  // is.
  if (end_ == CableEnd::PC) return load_cable_byte(file_.bytes(), CABLE_STATUS_OFFSET);
  return as_status(load_cable_byte(file_.bytes(), CABLE_PC_OFFSET));
}

}  // namespace port
