// corvantix-sim: the simulated handheld at the handheld end of a virtual
// cable, serving QX's requests from a folder or making requests of QX.
#include <sys/stat.h>

#include <cstdio>
#include <cstdlib>
#include <iostream>
#include <string>
#include <vector>

#include "platform/dos/standard_descriptors.h"
#include "platform/dos/standard_options.h"
#include "sim/exchange.h"
#include "sim/options.h"
#include "sim/requester.h"
#include "sim/responder.h"
#include "sim/stop.h"
#include "sim/ticks.h"
#include "sim/wire.h"

namespace {

constexpr int EXIT_FAILED = 1;
constexpr int EXIT_USAGE = 2;

int complain(const std::string& problem) {
  std::fprintf(stderr, "corvantix-sim: %s\n", problem.c_str());
  return EXIT_USAGE;
}

bool is_folder(const std::string& path) {
  struct stat info {};
  return stat(path.c_str(), &info) == 0 && S_ISDIR(info.st_mode);
}

int run(const sim::Options& options) {
  if (options.mode == sim::Mode::serve && !is_folder(options.drive)) {
    return complain(options.drive + " is not a folder");
  }
  sim::Ticks& ticks = sim::real_ticks();
  ticks.sleep_until(ticks.now() + sim::seconds_to_ticks(options.start_delay_seconds));

  sim::CableEnd cable(options.pc_end);
  if (std::string problem = cable.open(options.cable); !problem.empty()) return complain(problem);
  sim::HandheldLine line(cable, ticks, options.turnaround_ticks);
  line.rest();
  sim::FaultPlan faults;
  for (const sim::FaultSpec& fault_spec : options.faults) faults.add(fault_spec);
  sim::Framer framer(line, faults);
  sim::Exchanger exchanger(framer, line, ticks, sim::seconds_to_ticks(options.give_up_seconds),
                           options.verbose);

  unsigned failures = 0;
  if (options.mode == sim::Mode::serve) {
    sim::ServeSettings settings;
    settings.block_size = options.block_size;
    settings.refuse_store = options.refuse_store;
    settings.requests = options.request_limit;
    failures = sim::serve_requests(exchanger, sim::Drive(options.drive), settings);
  } else {
    failures = sim::run_requests(exchanger, options.requests, std::cin, options.block_size);
  }
  return failures == 0 ? EXIT_SUCCESS : EXIT_FAILED;
}

}  // namespace

int main(int argc, char** argv) {
  dos::open_closed_standard_descriptors();
  if (dos::standard_option(argc, argv) == dos::StandardOption::version) {
    dos::print_version("corvantix-sim");
    return EXIT_SUCCESS;
  }
  const std::vector<std::string> arguments(argv + 1, argv + argc);
  sim::Options options;
  if (std::string problem = sim::parse_options(arguments, std::getenv("QX_PORT"), options);
      !problem.empty()) {
    complain(problem);
    std::fprintf(stderr, "Try 'corvantix-sim --help'.\n");
    return EXIT_USAGE;
  }
  if (options.mode == sim::Mode::help) {
    std::fputs(sim::HELP_TEXT, stdout);
    return EXIT_SUCCESS;
  }
  sim::install_stop_handlers();
  try {
    return run(options);
  } catch (const sim::Stopped&) {
    // A stop ends serve normally; it cuts a request script short.
    return options.mode == sim::Mode::serve ? EXIT_SUCCESS : EXIT_FAILED;
  }
}
