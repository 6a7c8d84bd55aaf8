#pragma once
#include <cstdint>
#include <ctime>

// File times in the packed DOS format, in local time:
// time = hour * 2048 + minute * 32 + second / 2,
// date = (year - 1980) * 512 + month * 32 + day.
namespace sim {

struct DosStamp {
  std::uint16_t time = 0;
  std::uint16_t date = 0;
};

// A time before 1980 gives 1980-01-01 00:00:00, one after 2107 the last
// day of 2107.
DosStamp to_dos_stamp(std::time_t when);
std::time_t from_dos_stamp(DosStamp stamp);

}  // namespace sim
