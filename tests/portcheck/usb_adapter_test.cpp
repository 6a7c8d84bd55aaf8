// The check on a machine whose only "printer port" is a USB printer adapter:
// the adapter named with what works instead; a machine with a ppdev port or
// without an adapter is told the usual remedy.
#include <gtest/gtest.h>

#include <sstream>

#include "portcheck/port_check.h"
#include "tests/support/scratch_dir.h"

namespace portcheck {
namespace {

constexpr const char* ADAPTER_LINE =
    " is a USB printer adapter (usblp): it prints, but cannot drive the link's four lines; use a built-in port or a "
    "PCI or PCIe card that parport_pc drives\n";

TEST(UsbAdapter, IsNamedWithWhatWorksInsteadOnlyWhereNoPortIsThere) {
  const struct {
    const char* name;
    bool adapter;
    bool port;
  } machines[] = {{"an adapter alone", true, false}, {"an adapter beside a port", true, true}, {"nothing", false, false}};
  for (const auto& machine : machines) {
    test_support::ScratchDir scratch;
    scratch.dir("dev");
    scratch.dir("usb");
    if (machine.adapter) scratch.file("usb/lp0");
    // A port that exists, though not the one QX_PORT names.
    if (machine.port) scratch.file("dev/parport1");
    const KernelPaths kernel{scratch / "none", scratch / "none", scratch / "none", scratch / "dev", scratch / "usb"};
    const std::string missing = scratch / "dev/parport0";
    std::ostringstream out;
    const PortCheck check = check_port(missing.c_str(), kernel, out);
    EXPECT_FALSE(check.usable) << machine.name;
    const bool named = out.str().find("Adapter:    " + (scratch / "usb/lp0") + ADAPTER_LINE) != std::string::npos;
    EXPECT_EQ(named, machine.adapter && !machine.port) << machine.name << "\n" << out.str();
    EXPECT_EQ(out.str().find("Remedy:     load the modules") != std::string::npos, !named) << machine.name << "\n"
                                                                                        << out.str();
  }
}

}  // namespace
}  // namespace portcheck
