#pragma once
#include <cstdint>
#include <ctime>

// The packed DOS time and date of a directory entry, in local time:
// hour, minute and seconds/2 in the time; year-1980, month and day in the date.
namespace dos {

struct DosTimeDate {
  std::uint16_t time = 0;
  std::uint16_t date = 0;
};

// Before 1980 gives 1980-01-01 00:00:00, after 2107 the last day of 2107.
DosTimeDate pack_dos_time(std::time_t moment);
constexpr std::time_t NO_MOMENT = -1;
// The moment a packed time and date name. NO_MOMENT when a field is outside
// what DOS writes (month 0 or above 12, day 0 or beyond its month, hour above
// 23, minute above 59, seconds/2 above 29) or mktime cannot tell it.
std::time_t unpack_dos_time(DosTimeDate packed);

}  // namespace dos
