/*
 * Builds the handheld in layers, line over wire, framer over line, exchanger over framer, and
 * hands the exchanger to one of two request loops. The layers are locals, so they last until that
 * loop returns or throws. Either loop yields a count of failures, which decides the exit code.
 */
#include "sim/session.h"

#include <cstdlib>

#include "sim/drive.h"
#include "sim/exchange.h"
#include "sim/faults.h"
#include "sim/framing.h"
#include "sim/line.h"
#include "sim/requester.h"
#include "sim/responder.h"
#include "sim/ticks.h"

namespace sim {

int run_session(const Options& options, Wire& wire, dos::Clock& clock, std::istream& input,
                std::ostream& out, std::ostream& log) {
  // Ticks round up: an edge delay of 1 ms becomes one whole tick, about 55 ms, while 0 stays 0.
  HandheldLine line(wire, clock, options.turnaround_ticks, seconds_to_ticks(options.edge_delay_ms / 1000.0));
  line.rest();
  FaultPlan faults(log);
  for (const FaultSetting& fault_setting : options.faults) faults.add(fault_setting);
  Framer framer(line, faults);
  Exchanger exchanger(framer, line, clock, seconds_to_ticks(options.give_up_seconds),
                      options.verbose ? &log : nullptr);

  unsigned failures = 0;
  if (options.mode == Mode::serve) {
    ServeSettings settings;
    settings.block_size = options.block_size;
    settings.refuse_store = options.refuse_store;
    settings.endless_fetch = options.endless_fetch;
    settings.requests = options.request_limit;
    failures = serve_requests(exchanger, Drive(options.drive), settings, out);
  } else {
    failures = run_requests(exchanger, options.requests, input, options.block_size, out, log);
  }
  return failures == 0 ? EXIT_SUCCESS : EXIT_FAILED;
}

}  // namespace sim
