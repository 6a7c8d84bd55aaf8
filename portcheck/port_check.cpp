/*
 * Checks the port that QX_PORT names and reports each finding with a remedy where one is known.
 * check_port() parses the value and sends it down one of two paths: check_ppdev() looks at modules
 * and device file before open_ppdev() claims the port, while check_cable() judges the cable file
 * by its type, size and permissions without opening it here. A path that succeeds hands back a
 * probe for reading the lines; one that fails reports why and returns an empty PortCheck.
 */
#include "portcheck/port_check.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <string>

#include "platform/port/cable_format.h"
#include "platform/port/port_error.h"
#include "platform/port/port_selection.h"
#include "portcheck/cable_probe.h"
#include "portcheck/device_access.h"
#include "portcheck/ppdev_probe.h"
#include "portcheck/report.h"
#include "portcheck/usb_adapter.h"

namespace portcheck {
namespace {

constexpr unsigned CLAIM_SECONDS = 3;
constexpr const char* MODULES[] = {"parport_pc", "ppdev"};
constexpr const char* NAME_ANOTHER =
    "name a ppdev device such as /dev/parport0 in QX_PORT,\nor a virtual cable as cable:PATH";

// Unset and empty select the same default device, but are told apart here so that the user sees
// which of them applies.
std::string where_from(const char* qx_port) {
  if (qx_port == nullptr) return "QX_PORT is not set";
  if (*qx_port == '\0') return "QX_PORT is empty";
  return std::string("QX_PORT=") + qx_port;
}

std::string missing_modules(const KernelPaths& kernel) {
  std::string missing;
  for (const char* name : MODULES) {
    // The names are joined with spaces because the result goes straight into a modprobe command,
    // for instance "parport_pc ppdev" when neither is there. A built-in module does not count as
    // missing.
    if (module_state(kernel, name) == ModuleState::NOT_LOADED) missing += std::string(missing.empty() ? "" : " ") + name;
  }
  return missing;
}

// No device file, or one with no port behind it.
std::string no_port_remedy(const KernelPaths& kernel) {
  const std::string missing = missing_modules(kernel);
  // Missing modules come first, as without them no device can appear. Once both are loaded or
  // built in, the cause must lie with the hardware, the firmware or the device name.
  if (!missing.empty()) {
    return "load the modules: sudo modprobe -a " + missing + "\nto load them at every start, list them in /etc/modules";
  }
  return "the kernel found no parallel port for it: see that the port is enabled\n"
         "in the firmware setup and what \"dmesg | grep -i parport\" says,\n"
         "or name another device (ls /dev/parport*)";
}

PortCheck open_ppdev(const std::string& device, const DeviceFacts& facts, const KernelPaths& kernel,
                     std::ostream& out) {
  PpdevAttempt attempt = open_and_claim(device, CLAIM_SECONDS);
  if (attempt.probe) {
    report(out, "Access", "opened and claimed by " + user_name(geteuid()));
    // The probe takes over the port claimed above, so the caller can read the lines without
    // claiming it a second time.
    return {true, std::move(attempt.probe)};
  }
  const std::string reason = std::strerror(attempt.error);
  if (attempt.failed_step == PpdevStep::OPEN) {
    report(out, "Access", user_name(geteuid()) + " cannot open it: " + reason);
    // The remedy depends on the errno: refused permission calls for other rights, while ENXIO and
    // ENODEV mean that the file exists with no port behind it. Other errors get the reason alone.
    if (attempt.error == EACCES || attempt.error == EPERM) {
      report(out, "Remedy", permission_remedy(facts, device));
    } else if (attempt.error == ENXIO || attempt.error == ENODEV) {
      report(out, "Remedy", no_port_remedy(kernel));
    }
    return {};
  }
  if (attempt.error == EBUSY) {
    report(out, "Access", "opened, but another program holds the port (not granted within " +
                              std::to_string(CLAIM_SECONDS) + " s)");
    report(out, "Remedy", "end the program that uses the port (a qx or a printer daemon), try again");
  } else if (attempt.error == ENOTTY || attempt.error == EINVAL) {
    // ENOTTY and EINVAL are how a file or driver that does not know the claim request turns it
    // down, so the advice is to name another device.
    report(out, "Access", "opened, but it is not a ppdev device: it does not answer the claim");
    report(out, "Remedy", NAME_ANOTHER);
  } else {
    report(out, "Access", "opened, but cannot claim it: " + reason);
  }
  return {};
}

PortCheck check_ppdev(const std::string& device, const KernelPaths& kernel, std::ostream& out) {
  std::string modules;
  for (const char* name : MODULES) {
    modules += std::string(modules.empty() ? "" : ", ") + name + " " + module_state_text(module_state(kernel, name));
  }
  report(out, "Modules", modules);
  // Examined before the attempt to open it, because the remedy for a refused open is built from
  // these facts.
  const DeviceFacts facts = examine_file(device);
  if (facts.error == ENOENT) {
    report(out, "Device", device + " not found");
    // A USB adapter explains the missing device by itself, and loading modules would not turn it
    // into a usable port, so the usual remedy is skipped.
    if (const std::string adapter = usb_adapter_without_port(kernel); !adapter.empty()) {
      report(out, "Adapter", adapter + " is a USB printer adapter (usblp): it prints, but cannot drive the link's four "
                                       "lines; use a built-in port or a PCI or PCIe card that parport_pc drives");
      return {};
    }
    report(out, "Remedy", no_port_remedy(kernel));
    return {};
  }
  if (facts.error != 0) {
    report(out, "Device", device + " cannot be examined: " + std::strerror(facts.error));
    return {};
  }
  // Not a device file may still answer ppdev's requests (a stand-in for
  // a port); the claim tells.
  report(out, "Device", S_ISCHR(facts.mode) ? device + ": " + describe_device(facts)
                                            : device + " is not a device file; tried as a port all the same");
  return open_ppdev(device, facts, kernel, out);
}

std::string folder_of(const std::string& path) {
  const std::size_t slash = path.rfind('/');
  if (slash == std::string::npos) return ".";
  // "/tmp/cable" gives "/tmp". For "/cable" the slash is at 0 and the part before it would be
  // empty, so the root is named outright; a bare "cable" lies in the current folder.
  return slash == 0 ? "/" : path.substr(0, slash);
}

// The first end to start makes the file, so a missing one is fine when its
// folder may be written.
PortCheck check_missing_cable(const std::string& path, std::ostream& out) {
  const std::string folder = folder_of(path);
  const DeviceFacts facts = examine_file(folder);
  if (facts.error != 0 || !S_ISDIR(facts.mode)) {
    report(out, "Cable file", path + " cannot be made: the folder " + folder + " does not exist");
    report(out, "Remedy", "make the folder, or name a file in a folder that exists");
    return {};
  }
  // Making a file in a folder takes both write and search permission on it; write permission alone
  // is not enough.
  if (access(folder.c_str(), W_OK | X_OK) != 0) {
    report(out, "Cable file", path + " cannot be made: " + user_name(geteuid()) + " may not write in " + folder);
    report(out, "Remedy", "name a file in a folder that you may write to");
    return {};
  }
  report(out, "Cable file", path + " does not exist yet; the end that starts first makes it");
  // The probe is given although there is no file yet: its readings stay empty until one of the
  // ends has made it.
  return {true, std::make_unique<CableProbe>(path)};
}

PortCheck check_cable(const std::string& path, std::ostream& out) {
  const DeviceFacts facts = examine_file(path);
  if (facts.error == ENOENT) return check_missing_cable(path, out);
  if (facts.error != 0) {
    report(out, "Cable file", path + " cannot be examined: " + std::strerror(facts.error));
    return {};
  }
  // The size is judged for a regular file alone, and the text names whichever of the two
  // conditions failed.
  if (!S_ISREG(facts.mode) || facts.size != port::CABLE_FILE_SIZE) {
    const std::string what = S_ISREG(facts.mode) ? "it holds " + std::to_string(facts.size) + " bytes"
                                                 : std::string("not a regular file");
    report(out, "Cable file", path + " is not a cable file (" + what + "; a cable file holds exactly 2 bytes)");
    report(out, "Remedy", "remove it, or name another file in QX_PORT");
    return {};
  }
  // Each end writes its own byte and reads the other's, so either permission without the other is
  // of no use.
  if (access(path.c_str(), R_OK | W_OK) != 0) {
    report(out, "Cable file", path + ": " + user_name(geteuid()) + " may not read and write it");
    // Only the owner (or root) can change a file's mode, so chmod is suggested to the owner and
    // anyone else is sent to another file.
    report(out, "Remedy", facts.owner == geteuid()
                              ? "give yourself read and write permission (chmod u+rw " + path + "),\nor name another file"
                              : "it belongs to " + user_name(facts.owner) +
                                    ", who alone may change that: name a file of your own\n(cable:PATH in a folder "
                                    "you may write to), or ask " + user_name(facts.owner) + " to remove it");
    return {};
  }
  report(out, "Cable file", path + ": a cable file, readable and writable by " + user_name(geteuid()));
  return {true, std::make_unique<CableProbe>(path)};
}

}  // namespace

PortCheck check_port(const char* qx_port, const KernelPaths& kernel, std::ostream& out) {
  port::PortSelection selection;
  try {
    // A null pointer cannot become a string_view, so an unset variable is passed on as empty,
    // which selects the default device.
    selection = port::parse_port_selection(qx_port != nullptr ? qx_port : "");
  } catch (const port::PortError& error) {
    report(out, "Port", where_from(qx_port));
    report(out, "Fault", error.what());
    return {};
  }
  // Both ends of a cable get the same check, since they need the same file and the same
  // permissions; only the reported line differs.
  switch (selection.kind) {
    case port::PortKind::CABLE_PC:
      report(out, "Port", "the PC end of the virtual cable " + selection.path + " (" + where_from(qx_port) + ")");
      return check_cable(selection.path, out);
    case port::PortKind::CABLE_HANDHELD:
      report(out, "Port", "the handheld end of the virtual cable " + selection.path + " (" + where_from(qx_port) + ")");
      return check_cable(selection.path, out);
    case port::PortKind::PPDEV:
      break;
  }
  report(out, "Port", "the ppdev device " + selection.path + " (" + where_from(qx_port) + ")");
  return check_ppdev(selection.path, kernel, out);
}

}  // namespace portcheck
