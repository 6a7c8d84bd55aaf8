/*
 * Converts between time_t and the packed DOS time and date, both ways through the C library's
 * local time, so results depend on the time zone in force. Packing clamps years out of range,
 * while unpacking rejects bad fields. Seconds are halved, so an odd second comes back one lower.
 */
#include "platform/dos/dos_time.h"

namespace dos {
namespace {

constexpr int FIRST_YEAR = 1980;
constexpr int LAST_YEAR = FIRST_YEAR + 127;

// Fields must already be in range, since nothing is masked: 2024-03-15 packs as 44 << 9 | 3 << 5 |
// 15 = 0x586F.
std::uint16_t pack(int high, int shift_high, int middle, int shift_middle, int low) {
  return static_cast<std::uint16_t>((high << shift_high) | (middle << shift_middle) | low);
}

bool is_leap_year(int year) { return (year % 4 == 0 && year % 100 != 0) || year % 400 == 0; }

int days_in_month(int year, int month) {
  constexpr int DAYS[12] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
  return month == 2 && is_leap_year(year) ? 29 : DAYS[month - 1];
}

}  // namespace

DosTimeDate pack_dos_time(std::time_t moment) {
  std::tm local{};
  if (localtime_r(&moment, &local) == nullptr || local.tm_year + 1900 < FIRST_YEAR) {
    return {0, pack(0, 9, 1, 5, 1)};
  }
  if (local.tm_year + 1900 > LAST_YEAR) {
    return {pack(23, 11, 59, 5, 29), pack(LAST_YEAR - FIRST_YEAR, 9, 12, 5, 31)};
  }
  return {pack(local.tm_hour, 11, local.tm_min, 5, local.tm_sec / 2),
          pack(local.tm_year + 1900 - FIRST_YEAR, 9, local.tm_mon + 1, 5, local.tm_mday)};
}

// mktime would roll a field over into the next (month 15 into a later
// year), naming a moment the handheld never meant: such a field is no date.
std::time_t unpack_dos_time(DosTimeDate packed) {
  const int year = (packed.date >> 9) + FIRST_YEAR;
  const int month = (packed.date >> 5) & 0x0F;
  const int day = packed.date & 0x1F;
  const int hour = packed.time >> 11;
  const int minute = (packed.time >> 5) & 0x3F;
  const int two_seconds = packed.time & 0x1F;
  // The month is tested before days_in_month, which indexes its table with month - 1.
  if (month < 1 || month > 12 || day < 1 || day > days_in_month(year, month) || hour > 23 || minute > 59 ||
      two_seconds > 29) {
    return NO_MOMENT;
  }
  std::tm local{};
  local.tm_year = year - 1900;
  local.tm_mon = month - 1;
  local.tm_mday = day;
  local.tm_hour = hour;
  local.tm_min = minute;
  local.tm_sec = two_seconds * 2;
  // Has mktime work out daylight saving itself; 0 would declare standard time and shift summer
  // moments.
  local.tm_isdst = -1;
  // A failure returns -1, which equals NO_MOMENT.
  return std::mktime(&local);
}

}  // namespace dos
