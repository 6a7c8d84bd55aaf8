/*
 * Converts between time_t and packed DOS stamps, clamping to 1980 through 2107 when packing
 * because the year offset has seven bits.
 */
#include "platform/dos/dos_time.h"

namespace dos {
namespace {

constexpr int FIRST_YEAR = 1980;
constexpr int LAST_YEAR = FIRST_YEAR + 127;

std::uint16_t pack(int high, int shift_high, int middle, int shift_middle, int low) {
  return static_cast<std::uint16_t>((high << shift_high) | (middle << shift_middle) | low);
}

}  // namespace

DosTimeDate pack_dos_time(std::time_t moment) {
  std::tm local{};
  if (localtime_r(&moment, &local) == nullptr || local.tm_year + 1900 < FIRST_YEAR) {
    return {0, pack(0, 9, 1, 5, 1)};
  }
  if (local.tm_year + 1900 > LAST_YEAR) {
    // Seconds are stored halved, so 29 stands for 58.
    return {pack(23, 11, 59, 5, 29), pack(LAST_YEAR - FIRST_YEAR, 9, 12, 5, 31)};
  }
  // 13:45:31 packs as 13, 45 and 15, and unpacks to 13:45:30.
  return {pack(local.tm_hour, 11, local.tm_min, 5, local.tm_sec / 2),
          pack(local.tm_year + 1900 - FIRST_YEAR, 9, local.tm_mon + 1, 5, local.tm_mday)};
}

std::time_t unpack_dos_time(DosTimeDate packed) {
  std::tm local{};
  local.tm_year = (packed.date >> 9) + FIRST_YEAR - 1900;
  local.tm_mon = ((packed.date >> 5) & 0x0F) - 1;
  local.tm_mday = packed.date & 0x1F;
  local.tm_hour = packed.time >> 11;
  local.tm_min = (packed.time >> 5) & 0x3F;
  local.tm_sec = (packed.time & 0x1F) * 2;
  // A negative value makes mktime work out whether daylight saving time applies on that date.
  local.tm_isdst = -1;
  return std::mktime(&local);
}

}  // namespace dos
