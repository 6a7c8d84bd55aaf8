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

std::string pattern_bytes(std::size_t size, unsigned seed) {
  std::string bytes(size, '\0');
  unsigned state = seed * 2654435761u + 1;
  for (char& byte : bytes) {
    state = state * 1103515245u + 12345u;
    byte = static_cast<char>(state >> 16);
  }
  return bytes;
}

}  // namespace qxtest
