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
// The moment a packed time and date name; out-of-range fields roll over.
std::time_t unpack_dos_time(DosTimeDate packed);

}  // namespace dos
