// corvantix-sim: the simulated handheld at the handheld end of a virtual
// cable, serving QX's requests from a folder or making requests of QX.
#include <sys/stat.h>

#include <cstdio>
#include <cstdlib>
#include <iostream>
#include <string>
#include <vector>

#include "platform/dos/clock.h"
#include "platform/dos/standard_descriptors.h"
#include "platform/dos/standard_options.h"
#include "sim/exchange.h"
#include "sim/failure.h"
#include "sim/loopback.h"
#include "sim/options.h"
#include "sim/parport_mount.h"
#include "sim/session.h"
#include "sim/stop.h"
#include "sim/ticks.h"
#include "sim/wire.h"

namespace {

constexpr int EXIT_USAGE = 2;

int complain(const std::string& problem) {
  std::fprintf(stderr, "corvantix-sim: %s\n", problem.c_str());
  return EXIT_USAGE;
}

bool is_folder(const std::string& path) {
  struct stat info {};
  return stat(path.c_str(), &info) == 0 && S_ISDIR(info.st_mode);
}

// A handheld that starts late: nothing of it is on the cable meanwhile. The
// wait goes a tick at a time so that a stop ends it.
void start_late(dos::Clock& clock, double seconds) {
  const std::uint32_t start = clock.ticks();
  const std::uint32_t delay = sim::seconds_to_ticks(seconds);
  while (!sim::ticks_elapsed(start, clock.ticks(), delay)) {
    sim::throw_if_stopped();
    clock.sleep_until(clock.ticks() + 1);
  }
}

int run(const sim::Options& options) {
  if (options.mode == sim::Mode::serve && !is_folder(options.drive)) {
    return complain(options.drive + " is not a folder");
  }
  if (options.mode == sim::Mode::parport) {
    if (!is_folder(options.port_folder)) return complain(options.port_folder + " is not a folder");
    sim::serve_parport(options.port_folder, options.cable);
    return EXIT_SUCCESS;
  }
  dos::Clock& clock = dos::clock();
  start_late(clock, options.start_delay_seconds);
  sim::CableEnd cable(options.pc_end);
  cable.open(options.cable);
  if (options.mode == sim::Mode::loopback) sim::play_loopback(cable, clock, options.stuck);
  return sim::run_session(options, cable, clock, std::cin, std::cout, std::cerr);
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
  try {
    sim::parse_options(arguments, std::getenv("QX_PORT"), options);
  } catch (const sim::Failure& failure) {
    complain(failure.what());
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
  } catch (const sim::Failure& failure) {
    return complain(failure.what());
  } catch (const sim::Stopped&) {
    // A stop ends serve, loopback and parport normally; it cuts a request script short.
    return options.mode == sim::Mode::request ? sim::EXIT_FAILED : EXIT_SUCCESS;
  }
}
