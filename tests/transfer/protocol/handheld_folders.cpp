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

void set_file_time(const std::string& path, int year, int month, int day, int hour, int minute, int second) {
  std::tm when{};
  when.tm_year = year - 1900;
  when.tm_mon = month - 1;
  when.tm_mday = day;
  when.tm_hour = hour;
  when.tm_min = minute;
  when.tm_sec = second;
  when.tm_isdst = -1;
  const utimbuf times{std::mktime(&when), std::mktime(&when)};
  if (utime(path.c_str(), &times) != 0) throw std::runtime_error("utime failed on " + path);
}

std::string dos_time_of(const std::string& path) {
  struct stat info {};
  if (stat(path.c_str(), &info) != 0) return "missing";
  std::tm when{};
  localtime_r(&info.st_mtime, &when);
  char text[64];
  std::snprintf(text, sizeof text, "%04d-%02d-%02d %02d:%02d:%02d", when.tm_year + 1900, when.tm_mon + 1,
                when.tm_mday, when.tm_hour, when.tm_min, when.tm_sec / 2 * 2);
  return text;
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
