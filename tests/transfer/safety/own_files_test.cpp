// The running program file in server mode: a fetch only reads it and is
// served; a store over it, by any of its names, is refused.
#include <gtest/gtest.h>

#include <filesystem>

#include "platform/port/current_port.h"
#include "platform/port/port.h"
#include "tests/support/scratch_dir.h"
#include "tests/transfer/protocol/in_process.h"
#include "transfer/protocol/served_names.h"

namespace {

using test_support::InDirectory;
using test_support::ScratchDir;

TEST(OwnFiles, TheRunningProgramMayBeFetchedButNotStoredOver) {
  ScratchDir folder;
  const InDirectory inside(folder.path());
  qxtest::SilentLine line;  // the port in use, whose cable file is no file here
  port::set_port(&line);
  std::filesystem::create_symlink(std::filesystem::read_symlink("/proc/self/exe"), folder / "SELF.BIN");
  EXPECT_TRUE(qx::server_may_use("SELF.BIN", qx::Use::fetch));
  EXPECT_FALSE(qx::server_may_use("SELF.BIN", qx::Use::store));
  EXPECT_TRUE(qx::server_may_use("OTHER.TXT", qx::Use::store));
  port::set_port(nullptr);
}

}  // namespace
