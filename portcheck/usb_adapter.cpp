/*
 * Decides by file names alone, opening no device: any parport* entry settles the matter with an
 * empty answer, and only without one is the first lp* entry returned as a full path.
 */
#include "portcheck/usb_adapter.h"

#include <algorithm>
#include <filesystem>
#include <vector>

namespace portcheck {
namespace {

// The names in folder that start with prefix, sorted; none when it cannot be read.
std::vector<std::string> names_starting(const std::string& folder, const std::string& prefix) {
  std::vector<std::string> names;
  // With an error code a missing folder ends the loop instead of throwing, and so counts as
  // holding no names.
  std::error_code unreadable;
  for (std::filesystem::directory_iterator entry(folder, unreadable), end; !unreadable && entry != end;
       entry.increment(unreadable)) {
    const std::string name = entry->path().filename();
    if (name.starts_with(prefix)) names.push_back(name);
  }
  // Directory order is arbitrary, so sorting makes front() repeatable; it compares characters,
  // which puts lp10 before lp2.
  std::sort(names.begin(), names.end());
  return names;
}

}  // namespace

std::string usb_adapter_without_port(const KernelPaths& kernel) {
  if (!names_starting(kernel.device_folder, "parport").empty()) return {};
  const std::vector<std::string> adapters = names_starting(kernel.usb_device_folder, "lp");
  return adapters.empty() ? std::string() : kernel.usb_device_folder + "/" + adapters.front();
}

}  // namespace portcheck
