/*
 * Converts between time_t and a packed pair of 16-bit words, using the local time zone both ways.
 * Seconds are stored halved, so an odd second comes back one lower.
 */
#include "sim/dos_time.h"

namespace sim {
namespace {

constexpr int FIRST_YEAR = 1980;
constexpr int LAST_YEAR = FIRST_YEAR + 127;

}  // namespace

DosStamp to_dos_stamp(std::time_t when) {
  std::tm local{};
  localtime_r(&when, &local);
  const int year = local.tm_year + 1900;
  if (year < FIRST_YEAR) return {0, (1 << 5) | 1};
  if (year > LAST_YEAR) {
    // The latest time that fits is 23:59:58, as 29 stands for 58 seconds.
    return {static_cast<std::uint16_t>((23 << 11) | (59 << 5) | 29),
            static_cast<std::uint16_t>((127 << 9) | (12 << 5) | 31)};
  }
  DosStamp stamp;
  stamp.time = static_cast<std::uint16_t>((local.tm_hour << 11) | (local.tm_min << 5) |
                                          (local.tm_sec / 2));
  stamp.date = static_cast<std::uint16_t>(((year - FIRST_YEAR) << 9) |
                                          ((local.tm_mon + 1) << 5) | local.tm_mday);
  return stamp;
}

std::time_t from_dos_stamp(DosStamp stamp) {
  std::tm local{};
  local.tm_year = FIRST_YEAR + (stamp.date >> 9) - 1900;
  // Months count from 1 in the stamp but from 0 in tm.
  local.tm_mon = ((stamp.date >> 5) & 0x0F) - 1;
  local.tm_mday = stamp.date & 0x1F;
  local.tm_hour = stamp.time >> 11;
  local.tm_min = (stamp.time >> 5) & 0x3F;
  local.tm_sec = (stamp.time & 0x1F) * 2;
  // A negative value makes mktime work out itself whether summer time applied.
  local.tm_isdst = -1;
  return std::mktime(&local);
}

}  // namespace sim
