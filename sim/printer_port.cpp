#include "sim/printer_port.h"

#include <linux/ppdev.h>
#include <sys/ioctl.h>

#include <cerrno>
#include <cstdio>
#include <cstring>

#include "platform/port/cable_format.h"

namespace sim {
namespace {

// An idle printer: no error (nError high), no acknowledgement pulse (nAck
// high) and not busy; the register shows Busy inverted, so bit 7 reads 1.
constexpr std::uint8_t STATUS_ERROR_HIGH = 0x08;
constexpr std::uint8_t STATUS_ACK_HIGH = 0x40;
constexpr std::uint8_t STATUS_NOT_BUSY = 0x80;
constexpr std::uint8_t IDLE_PRINTER = STATUS_ERROR_HIGH | STATUS_ACK_HIGH | STATUS_NOT_BUSY;
constexpr std::uint8_t CABLE_STATUS_LINES = port::STATUS_SELECT | port::STATUS_PAPER_END;
static_assert((IDLE_PRINTER & CABLE_STATUS_LINES) == 0);

constexpr std::uint8_t CABLE_PC_LINES = port::CABLE_PC_DATA | port::CABLE_PC_CLOCK;
// The pins read in reverse with nothing driving them: pulled up.
constexpr std::uint8_t UNDRIVEN_DATA = 0xFF;

template <typename Value>
Value argument(const void* data) {
  Value value;
  std::memcpy(&value, data, sizeof value);
  return value;
}

template <typename Value>
void answer(void* data, Value value) {
  std::memcpy(data, &value, sizeof value);
}

}  // namespace

PrinterPort::PrinterPort(std::uint8_t* cable_bytes)
    : cable_(cable_bytes), data_(port::load_cable_byte(cable_bytes, port::CABLE_PC_OFFSET)) {}

void PrinterPort::open(std::uint64_t opener) { openers_[opener] = Opener{}; }

void PrinterPort::close(std::uint64_t opener) {
  const auto found = openers_.find(opener);
  if (found == openers_.end()) return;
  if (found->second.claimed) release(found->second, LastClaim::closed_unreleased);
  openers_.erase(found);
}

int PrinterPort::claim(Opener& opener) {
  if (opener.claimed) return -EINVAL;  // the driver: "you've already got it"
  // The driver makes a second claimer wait; this port answers at once that
  // the port is busy, which is how a claim with a time limit ends there.
  if (held_) return -EBUSY;
  opener.claimed = true;
  held_ = true;
  return 0;
}

void PrinterPort::release(Opener& opener, LastClaim how) {
  opener.claimed = false;
  held_ = false;
  last_claim_ = how;
}

// Only compatibility mode with the data lines driven forward puts the data
// register on the pins.
void PrinterPort::drive_cable() {
  if (mode_ != IEEE1284_MODE_COMPAT || reverse_) return;
  port::store_cable_byte(cable_, port::CABLE_PC_OFFSET, data_ & CABLE_PC_LINES);
}

int PrinterPort::request(std::uint64_t opener_number, unsigned long command, void* data) {
  const auto found = openers_.find(opener_number);
  if (found == openers_.end()) return -EBADF;
  Opener& opener = found->second;
  // The requests that the driver takes before a claim.
  switch (command) {
    case PPCLAIM:
      return claim(opener);
    case PPEXCL:
      if (opener.claimed) return opener.exclusive ? 0 : -EINVAL;  // too late once registered
      opener.exclusive = true;
      return 0;
    case PPSETMODE:
      mode_ = argument<int>(data);
      return 0;
    case PPGETMODE:
      answer(data, mode_);
      return 0;
    case PPGETMODES:
      answer(data, static_cast<unsigned>(PARPORT_MODE_PCSPP | PARPORT_MODE_TRISTATE));
      return 0;
    default:
      break;
  }
  // Every other request needs the claim, and one the driver does not know
  // is told apart only then.
  if (!opener.claimed) return -EINVAL;
  if (command == PPRELEASE) {
    release(opener, LastClaim::released);
    return 0;
  }
  return register_request(command, data);
}

int PrinterPort::register_request(unsigned long command, void* data) {
  switch (command) {
    case PPWDATA:
      data_ = argument<std::uint8_t>(data);
      drive_cable();
      return 0;
    case PPRDATA:
      answer(data, reverse_ ? UNDRIVEN_DATA : data_);
      return 0;
    case PPRSTATUS:
      answer(data, static_cast<std::uint8_t>(
                       IDLE_PRINTER | (port::load_cable_byte(cable_, port::CABLE_STATUS_OFFSET) & CABLE_STATUS_LINES)));
      return 0;
    case PPWCONTROL:
      control_ = argument<std::uint8_t>(data);
      return 0;
    case PPRCONTROL:
      answer(data, control_);
      return 0;
    case PPFCONTROL: {
      const auto frob = argument<ppdev_frob_struct>(data);
      control_ = static_cast<std::uint8_t>((control_ & ~frob.mask) ^ (frob.val & frob.mask));
      return 0;
    }
    case PPDATADIR:
      reverse_ = argument<int>(data) != 0;
      drive_cable();
      return 0;
    case PPNEGOT:
      // Compatibility mode needs no negotiation; the handheld is no IEEE
      // 1284 peripheral, so every other mode fails as the driver's
      // negotiation does then (its result -1 is the request's error).
      if (argument<int>(data) != IEEE1284_MODE_COMPAT) return -1;
      mode_ = IEEE1284_MODE_COMPAT;
      drive_cable();
      return 0;
    case PPYIELD:
      return 0;
    default:
      return -ENOTTY;
  }
}

std::string PrinterPort::state_text() const {
  const char* last = last_claim_ == LastClaim::released           ? "released"
                     : last_claim_ == LastClaim::closed_unreleased ? "closed without release"
                                                                   : "none";
  const bool clock_high =
      (port::load_cable_byte(cable_, port::CABLE_PC_OFFSET) & port::CABLE_PC_CLOCK) != 0;
  char mode[16];
  std::snprintf(mode, sizeof mode, "0x%x", static_cast<unsigned>(mode_));
  return std::string("claimed: ") + (held_ ? "yes" : "no") + "\nlast claim: " + last +
         "\npc clock: " + (clock_high ? "high" : "low") +
         "\nmode: " + (mode_ == IEEE1284_MODE_COMPAT ? "compat" : mode) +
         "\ndirection: " + (reverse_ ? "reverse" : "forward") + "\n";
}

}  // namespace sim
