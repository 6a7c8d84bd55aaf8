/*
 * Forwards port calls to the line beneath and compares each status read with the first one.
 */
#include "mount/handheld_watch.h"

#include "platform/port/current_port.h"

namespace qx_mount {

std::uint8_t HandheldWatch::read_status() {
  const std::uint8_t status = line_.read_status();
  if (!looked_) {
    looked_ = true;
    first_ = status;
  } else if (status != first_) {
    // Stays set even if the line later returns to its first status.
    stirred_ = true;
  }
  return status;
}

HandheldWatchInForce::HandheldWatchInForce() : line_(port::current_port()), watch_(line_) { port::set_port(&watch_); }

HandheldWatchInForce::~HandheldWatchInForce() { port::set_port(&line_); }

}  // namespace qx_mount
