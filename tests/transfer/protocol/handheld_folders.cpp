/*
 * Creates the two ends' folders inside a scratch folder, which is declared first because both
 * paths are built from it.
 */
#include "tests/transfer/protocol/handheld_folders.h"

#include <sys/stat.h>
#include <utime.h>

#include <cstdio>
#include <ctime>
#include <filesystem>
#include <stdexcept>

namespace qxtest {

HandheldFolders::HandheldFolders() : pc_dir(scratch / "pc"), handheld_dir(scratch / "handheld") {
  std::filesystem::create_directory(pc_dir);
  std::filesystem::create_directory(handheld_dir);
}


}  // namespace qxtest
