#include "mount/abandoning_port.h"

#include "platform/port/current_port.h"
#include "transfer/link/exchange.h"

namespace qx_mount {
namespace {

// The PC's clock high and its data low: where every link operation leaves
// the lines.
constexpr std::uint8_t LINES_AT_REST = 0x02;

}  // namespace

std::uint8_t AbandoningPort::read_status() {
  if (!abandoned_ && caller_gone_()) {
    abandoned_ = true;
    line_.write_data(LINES_AT_REST);
    qx::fail(qx::OUTCOME_QUIET);
  }
  return line_.read_status();
}

AbandoningPortInForce::AbandoningPortInForce(const std::function<bool()>& caller_gone)
    : line_(port::current_port()), port_(line_, caller_gone) {
  port::set_port(&port_);
}

AbandoningPortInForce::~AbandoningPortInForce() { port::set_port(&line_); }

}  // namespace qx_mount
