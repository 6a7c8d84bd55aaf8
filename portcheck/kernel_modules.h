#pragma once
#include <string>
#include <string_view>

// Whether the kernel has a module: loaded now, built into the kernel, or
// neither. The port needs parport_pc (the PC's own port hardware) and ppdev
// (the device files that programs open).
namespace portcheck {

enum class ModuleState { LOADED, BUILT_IN, NOT_LOADED };

// Where the kernel tells about its modules and devices; tests point these
// elsewhere.
struct KernelPaths {
  std::string proc_modules;  // one loaded module a line, its name first
  std::string sys_module;    // a folder per loaded (or built-in) module
  std::string builtin_list;  // the built-in modules, one path a line
  std::string device_folder;      // the ppdev ports: parport0, ...
  std::string usb_device_folder;  // the USB printer adapters: lp0, ...
};

KernelPaths running_kernel_paths();
ModuleState module_state(const KernelPaths& paths, std::string_view name);
const char* module_state_text(ModuleState state);

}  // namespace portcheck
