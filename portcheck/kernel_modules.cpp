/*
 * Finds out from the kernel's text lists and module folders whether a module is present.
 * module_state() asks three sources in turn and the first match decides; a source that cannot be
 * read counts as no match, so the answer is then NOT_LOADED at worst.
 */
#include "portcheck/kernel_modules.h"

#include <sys/stat.h>
#include <sys/utsname.h>

#include <fstream>

namespace portcheck {
namespace {

bool listed_as_loaded(const std::string& proc_modules, std::string_view name) {
  std::ifstream in(proc_modules);
  std::string line;
  while (std::getline(in, line)) {
    // The whole first word is compared, so a module whose name merely begins with the one sought
    // does not match. A line without a space is compared in full.
    if (line.substr(0, line.find(' ')) == name) return true;
  }
  return false;
}

bool has_module_folder(const std::string& sys_module, std::string_view name) {
  struct stat facts {};
  return stat((sys_module + "/" + std::string(name)).c_str(), &facts) == 0 && S_ISDIR(facts.st_mode);
}

// Lines such as "kernel/drivers/char/ppdev.ko".
bool listed_as_built_in(const std::string& builtin_list, std::string_view name) {
  const std::string file = std::string(name) + ".ko";
  std::ifstream in(builtin_list);
  std::string line;
  while (std::getline(in, line)) {
    const std::size_t slash = line.rfind('/');
    // The folders are cut off first: for "kernel/drivers/char/ppdev.ko" the last slash is at 19,
    // and the text from 20 on is "ppdev.ko". A line without a slash is compared from its start.
    if (line.substr(slash == std::string::npos ? 0 : slash + 1) == file) return true;
  }
  return false;
}

}  // namespace

KernelPaths running_kernel_paths() {
  struct utsname system {};
  uname(&system);
  // The list of built-in modules is kept per kernel release, so the path follows the kernel that
  // is running.
  return {"/proc/modules", "/sys/module", std::string("/lib/modules/") + system.release + "/modules.builtin", "/dev",
          "/dev/usb"};
}

// A built-in module may have a folder in /sys/module too, so the list of
// built-in modules is asked first.
ModuleState module_state(const KernelPaths& paths, std::string_view name) {
  if (listed_as_loaded(paths.proc_modules, name)) return ModuleState::LOADED;
  if (listed_as_built_in(paths.builtin_list, name)) return ModuleState::BUILT_IN;
  if (has_module_folder(paths.sys_module, name)) return ModuleState::LOADED;
  return ModuleState::NOT_LOADED;
}

const char* module_state_text(ModuleState state) {
  switch (state) {
    case ModuleState::LOADED:
      return "loaded";
    case ModuleState::BUILT_IN:
      return "built into the kernel";
    case ModuleState::NOT_LOADED:
      break;
  }
  return "not loaded";
}

}  // namespace portcheck
