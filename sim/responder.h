#pragma once
#include <cstdint>
#include <optional>
#include <ostream>
#include <string>

#include "sim/drive.h"
#include "sim/exchange.h"
#include "sim/messages.h"

// The handheld as the responder: it answers the PC's fetch, store and list
// requests from its drive, one line for each request.
namespace sim {

struct ServeSettings {
  std::uint16_t block_size = BLOCK_LIMIT_MAX;
  bool refuse_store = false;               // final status ST_REFUSED: a full disk
  bool endless_fetch = false;              // every fetch announced as 0xFFFFFFFF bytes of zeros
  std::optional<std::uint64_t> requests;   // stop after this many
};

// Serves until the number of requests is reached or a stop is asked for
// (Stopped), telling each request on out. Returns the number of requests
// whose exchange failed.
unsigned serve_requests(Exchanger& exchanger, const Drive& drive, const ServeSettings& settings,
                        std::ostream& out);

}  // namespace sim
