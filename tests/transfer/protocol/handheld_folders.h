#pragma once
#include <string>

#include "tests/support/expected_output.h"
#include "tests/support/files.h"
#include "tests/support/scratch_dir.h"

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

// Sets a file's modification time (local time).
void set_file_time(const std::string& path, int year, int month, int day, int hour, int minute, int second);
// The packed DOS time and date of a file's modification, as "YYYY-MM-DD HH:MM:SS"
// rounded down to even seconds.
std::string dos_time_of(const std::string& path);
std::string pattern_bytes(std::size_t size, unsigned seed = 1);

}  // namespace qxtest
