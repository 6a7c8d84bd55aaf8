/*
 * Turns calendar fields into time stamps, sets them on files and reads a file's stamp back as
 * text.
 */
#include "tests/support/local_time.h"

#include <sys/stat.h>
#include <utime.h>

#include <cstdio>
#include <stdexcept>

namespace test_support {

std::time_t local_time(int year, int month, int day, int hour, int minute, int second) {
  std::tm local{};
  // A tm counts years from 1900 and months from 0, so August 2022 is 122 and 7.
  local.tm_year = year - 1900;
  local.tm_mon = month - 1;
  local.tm_mday = day;
  local.tm_hour = hour;
  local.tm_min = minute;
  local.tm_sec = second;
  // With -1 mktime itself finds out whether summer time holds at that moment.
  local.tm_isdst = -1;
  return std::mktime(&local);
}

void set_file_time(const std::string& path, int year, int month, int day, int hour, int minute, int second) {
  const std::time_t when = local_time(year, month, day, hour, minute, second);
  const utimbuf times{when, when};
  if (::utime(path.c_str(), &times) != 0) throw std::runtime_error("utime failed on " + path);
}

std::string dos_time_of(const std::string& path) {
  struct stat info {};
  if (::stat(path.c_str(), &info) != 0) return "missing";
  std::tm when{};
  ::localtime_r(&info.st_mtime, &when);
  char text[64];
  // The integer division drops an odd second: 13 becomes 12.
  std::snprintf(text, sizeof text, "%04d-%02d-%02d %02d:%02d:%02d", when.tm_year + 1900, when.tm_mon + 1,
                when.tm_mday, when.tm_hour, when.tm_min, when.tm_sec / 2 * 2);
  return text;
}

}  // namespace test_support
