// qx-portcheck: tells a user whether QX can use the port that QX_PORT names,
// what to do when it cannot, and shows the link's four lines for a while.
#include <getopt.h>
#include <time.h>

#include <cerrno>
#include <cstdlib>
#include <iostream>
#include <string>

#include "platform/dos/standard_descriptors.h"
#include "platform/dos/standard_options.h"
#include "platform/port/current_port.h"
#include "platform/port/port.h"
#include "portcheck/line_watch.h"
#include "portcheck/loopback.h"
#include "portcheck/port_check.h"
#include "portcheck/report.h"

namespace {

// These three values are promised in the last line of USAGE, so a change here needs the same
// change there.
constexpr int EXIT_USABLE = 0;
constexpr int EXIT_UNUSABLE = 1;
constexpr int EXIT_USAGE = 2;
constexpr long DEFAULT_SECONDS = 5;
// Both limits are repeated as plain text in USAGE and in the message for a wrong --seconds. The
// upper one also keeps the number of readings that main computes small enough for an int.
constexpr long MAX_SECONDS = 3600;

constexpr const char* USAGE =
    "Usage: qx-portcheck [-s SECONDS | --loopback]\n"
    "Tells whether qx can use the port that QX_PORT names (unset or empty:\n"
    "/dev/parport0; a ppdev device path; cable:PATH or cable-peer:PATH, the ends\n"
    "of a virtual cable): whether the device is there, the modules parport_pc and\n"
    "ppdev, whether you may open and claim it, and what to do if not. Then it\n"
    "shows the four link lines (the PC's data D0 and clock D1, the handheld's\n"
    "data Select and clock Paper End) twice a second, so that you can see the\n"
    "handheld's lines change when its transfer program starts.\n"
    "\n"
    "  -s, --seconds SECONDS  how long to show the lines (0 to 3600, default 5;\n"
    "                         0 reads them once)\n"
    "  -l, --loopback         instead of showing the lines, test the port with a\n"
    "                         loopback plug in place of the handheld: D0 joined\n"
    "                         to Select (pins 2 and 13), D1 to Paper End (pins 3\n"
    "                         and 12); exit status 1 when a line does not follow\n"
    "  -h, --help             show this text\n"
    "      --version          show the version\n"
    "\n"
    "Exit status: 0 the port can be used, 1 it cannot, 2 a wrong command line.\n";

// Takes the whole text or nothing: "5s" stops at the "s" and is refused, and an empty text leaves
// end at its start. The variable seconds is overwritten even when the answer is false, so a caller
// must not go on with it then.
bool read_seconds(const char* text, long& seconds) {
  char* end = nullptr;
  // strtol sets errno on overflow but does not clear it on success, so an older error would make a
  // good number look bad.
  errno = 0;
  seconds = std::strtol(text, &end, 10);
  return errno == 0 && end != text && *end == '\0' && seconds >= 0 && seconds <= MAX_SECONDS;
}

// Returns at start + reading half-seconds; a clock step does not shift it.
void await_reading(const timespec& start, int reading) {
  constexpr long NANOS_PER_READING = 1'000'000'000L / portcheck::READINGS_PER_SECOND;
  // With two readings a second, reading 3 from a start of 10 s and 700,000,000 ns gives
  // 2,200,000,000 ns, which is carried over as 12 s and 200,000,000 ns. The sum is made in long
  // long because a 32-bit long would overflow after a few readings.
  const long long nanos = static_cast<long long>(start.tv_nsec) + static_cast<long long>(reading) * NANOS_PER_READING;
  timespec deadline{start.tv_sec + static_cast<time_t>(nanos / 1'000'000'000LL),
                    static_cast<long>(nanos % 1'000'000'000LL)};
  // clock_nanosleep returns its error instead of setting errno. The deadline is absolute, so a
  // sleep broken by a signal is simply started again without growing longer, and a deadline
  // already past returns at once.
  while (clock_nanosleep(CLOCK_MONOTONIC, TIMER_ABSTIME, &deadline, nullptr) == EINTR) {
  }
}

std::uint64_t monotonic_ns() {
  timespec now{};
  clock_gettime(CLOCK_MONOTONIC, &now);
  return static_cast<std::uint64_t>(now.tv_sec) * 1'000'000'000u + static_cast<std::uint64_t>(now.tv_nsec);
}

// The port is opened again the way QX opens it, once the check has let go of
// its claim, so that the test drives exactly the lines QX would.
int run_loopback_test(portcheck::PortCheck& check) {
  // This leaves check.probe empty, so the same check cannot be passed to watch_lines afterwards.
  check.probe.reset();
  const portcheck::LoopbackResult result = portcheck::run_loopback(port::current_port(), monotonic_ns, std::cout);
  if (!result.faults.empty()) {
    std::string faults;
    // The newline goes between faults, not after the last, because report sets each further line
    // under the first.
    for (const std::string& fault : result.faults) faults += (faults.empty() ? "" : "\n") + fault;
    portcheck::report(std::cout, "Result", "the loopback test failed:\n" + faults);
    return EXIT_UNUSABLE;
  }
  portcheck::report(std::cout, "Result", "the port and the plug pass the loopback test");
  return EXIT_USABLE;
}

}  // namespace

int main(int argc, char** argv) {
  // This must come before anything opens a file: a new descriptor takes the lowest free number, so
  // with standard output closed the port itself could become descriptor 1 and receive the report.
  dos::open_closed_standard_descriptors();
  // The table below has no entry for --version, so one not caught here would end as a wrong
  // command line.
  if (dos::standard_option(argc, argv) == dos::StandardOption::version) {
    dos::print_version("qx-portcheck");
    return EXIT_USABLE;
  }
  long seconds = DEFAULT_SECONDS;
  bool loopback = false;
  const option options[] = {{"seconds", required_argument, nullptr, 's'},
                            {"loopback", no_argument, nullptr, 'l'},
                            {"help", no_argument, nullptr, 'h'},
                            {nullptr, 0, nullptr, 0}};
  for (int choice; (choice = getopt_long(argc, argv, "s:hl", options, nullptr)) != -1;) {
    if (choice == 'h') {
      std::cout << USAGE;
      return EXIT_USABLE;
    }
    if (choice == 'l') {
      loopback = true;
      continue;
    }
    // An unknown option or a missing value arrives as '?', and the first test then keeps the unset
    // optarg from being read.
    if (choice != 's' || !read_seconds(optarg, seconds)) {
      if (choice == 's') std::cerr << "qx-portcheck: --seconds takes a number of seconds from 0 to 3600\n";
      std::cerr << USAGE;
      return EXIT_USAGE;
    }
  }
  if (optind < argc) {
    std::cerr << "qx-portcheck: the port comes from QX_PORT, not from the command line\n" << USAGE;
    return EXIT_USAGE;
  }

  portcheck::PortCheck check = portcheck::check_port(std::getenv("QX_PORT"), portcheck::running_kernel_paths(), std::cout);
  // The test drives the lines, so it runs only on a port found usable. When -s was given as well,
  // its number has been checked but plays no part.
  if (loopback) return check.usable ? run_loopback_test(check) : EXIT_UNUSABLE;
  // Whether the lines are shown depends on the probe, while the verdict and exit status depend on
  // usable; the two are judged apart.
  if (check.probe) {
    timespec start{};
    clock_gettime(CLOCK_MONOTONIC, &start);
    // Each reading is timed from the one start, so the time spent reading and printing does not
    // add up over a long watch.
    portcheck::watch_lines(*check.probe, static_cast<int>(seconds) * portcheck::READINGS_PER_SECOND,
                           [&start](int reading) { await_reading(start, reading); }, std::cout);
  }
  portcheck::report(std::cout, "Result", check.usable ? "qx can use this port" : "qx cannot use this port");
  return check.usable ? EXIT_USABLE : EXIT_UNUSABLE;
}
