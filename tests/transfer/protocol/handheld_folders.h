#pragma once
#include <string>

#include "tests/support/expected_output.h"
#include "tests/support/files.h"
#include "tests/support/local_time.h"
#include "tests/support/scratch_dir.h"
#include "tests/support/test_data.h"

// The two ends' folders of a transfer test, and the files in them: a PC
// folder, a folder that is the handheld's drive, file dates and test data.
namespace qxtest {

using namespace test_support;

struct HandheldFolders {
  HandheldFolders();
  std::string pc(const std::string& name) const { return pc_dir + "/" + name; }
  std::string handheld(const std::string& name) const { return handheld_dir + "/" + name; }

  ScratchDir scratch;
  std::string pc_dir;
  std::string handheld_dir;
};


}  // namespace qxtest
