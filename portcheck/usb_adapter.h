#pragma once
#include <string>

#include "portcheck/kernel_modules.h"

// A USB printer adapter (the usblp driver's /dev/usb/lp*) looks like a
// printer port to a user but is none: it passes whole bytes to a printer and
// gives no program the data and status lines one at a time, so the link's
// four lines cannot be driven through it.
namespace portcheck {

// The first USB printer adapter when the machine has no ppdev port (no
// parport* among its devices); empty otherwise.
std::string usb_adapter_without_port(const KernelPaths& kernel);

}  // namespace portcheck
