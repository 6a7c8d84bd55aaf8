#pragma once
#include <chrono>
#include <functional>
#include <string>

#include "platform/port/cable_port.h"

// One end of the link over a real cable file, for the runs that put the two
// ends in two processes.
namespace test_support {

// Runs part with that end of the cable as the port and Esc waiting once
// limit has passed (so that an exchange whose other end is gone ends by
// the failure escape instead of retrying for ever). Returns the outcome as
// set_fail_point gives it: 0 when part returned.
int run_at_cable_end(const std::string& cable, port::CableEnd end, std::chrono::seconds limit,
                     const std::function<void()>& part);
// The same with any port as the PC's (a ppdev device).
int run_at_port(port::Port& line, std::chrono::seconds limit, const std::function<void()>& part);

}  // namespace test_support
