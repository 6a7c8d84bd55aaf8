/*
 * Builds a small imitation of the kernel's module files in a scratch folder and asks module_state
 * about names in it, so the answers do not depend on the machine running the test. SetUp lays out
 * the files before each case, and the cases reach them only through paths.
 */
#include "portcheck/kernel_modules.h"

#include <gtest/gtest.h>

#include <filesystem>

#include "tests/support/child_process.h"
#include "tests/support/files.h"
#include "tests/support/scratch_dir.h"

namespace portcheck {
namespace {

// A kernel with ppdev loaded as a module, parport_pc built in (it has a
// folder in /sys/module as well) and lp only in /sys/module.
class KernelModulesTest : public testing::Test {
 protected:
  void SetUp() override {
    test_support::write_file(scratch / "modules",
                       "ppdev 24576 0 - Live 0x0000000000000000\n"
                       "parport_serial 20480 0 - Live 0x0000000000000000\n");
    test_support::write_file(scratch / "modules.builtin", "kernel/drivers/parport/parport_pc.ko\nkernel/fs/ext4/ext4.ko\n");
    // The slash binds tighter than the plus, so this joins text: scratch / "sys", then "/" and the
    // name.
    for (const char* name : {"parport_pc", "lp", "ppdev"}) std::filesystem::create_directories(scratch / "sys" + "/" + name);
    paths = {scratch / "modules", scratch / "sys", scratch / "modules.builtin", scratch / "dev", scratch / "usb"};
  }
  test_support::ScratchDir scratch;
  KernelPaths paths;
};

TEST_F(KernelModulesTest, TellsLoadedBuiltInAndMissingModulesApart) {
  const struct {
    const char* name;
    ModuleState state;
  } cases[] = {
      {"ppdev", ModuleState::LOADED},
      {"parport_pc", ModuleState::BUILT_IN},
      {"lp", ModuleState::LOADED},
      {"parport", ModuleState::NOT_LOADED},  // a prefix of loaded names is no match
      {"ext4", ModuleState::BUILT_IN},
      {"usblp", ModuleState::NOT_LOADED},
  };
  // The rows settle which source wins: parport_pc has a folder and a builtin entry and counts as
  // built in, while lp has only the folder and counts as loaded.
  for (const auto& each : cases) EXPECT_EQ(module_state(paths, each.name), each.state) << each.name;
}

TEST_F(KernelModulesTest, MissingKernelFilesMeanNotLoaded) {
  const KernelPaths nowhere{scratch / "none", scratch / "none", scratch / "none", scratch / "none", scratch / "none"};
  EXPECT_EQ(module_state(nowhere, "ppdev"), ModuleState::NOT_LOADED);
  EXPECT_STREQ(module_state_text(ModuleState::NOT_LOADED), "not loaded");
  EXPECT_STREQ(module_state_text(ModuleState::BUILT_IN), "built into the kernel");
}

}  // namespace
}  // namespace portcheck
