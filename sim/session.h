#pragma once
#include <istream>
#include <ostream>

#include "platform/dos/clock.h"
#include "sim/options.h"
#include "sim/wire.h"

// One run of the simulated handheld on a wire that is open: its lines at
// rest, the faults armed, then serving its drive or making its requests.
// What happens goes to out, one line a request; faults that fire, lines
// that are no request and (with --verbose) every block go to log.
namespace sim {

constexpr int EXIT_FAILED = 1;  // a request failed

// Returns the exit code: 0 when every request went through, else EXIT_FAILED.
int run_session(const Options& options, Wire& wire, dos::Clock& clock, std::istream& input,
                std::ostream& out, std::ostream& log);

}  // namespace sim
