#pragma once
#include <memory>
#include <ostream>

#include "portcheck/kernel_modules.h"
#include "portcheck/line_probe.h"

// Whether QX can use the port that QX_PORT names: each step a user can fix is
// looked at and reported with what to do about a fault.
namespace portcheck {

struct PortCheck {
  bool usable = false;
  std::unique_ptr<LineProbe> probe;  // the port, held open, when its lines can be read
};

// qx_port is the value of QX_PORT, or nullptr when it is not set.
PortCheck check_port(const char* qx_port, const KernelPaths& kernel, std::ostream& out);

}  // namespace portcheck
