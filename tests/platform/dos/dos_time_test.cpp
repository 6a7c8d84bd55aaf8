#include "platform/dos/dos_time.h"

#include <gtest/gtest.h>

#include <ctime>

namespace {

TEST(DosTime, PackLocalTimeAndComeBackToTheSameSecond) {
  std::tm local{};
  local.tm_year = 2001 - 1900;
  local.tm_mon = 1;
  local.tm_mday = 3;
  local.tm_hour = 4;
  local.tm_min = 5;
  local.tm_sec = 6;
  local.tm_isdst = -1;
  const std::time_t when = std::mktime(&local);
  const dos::DosTimeDate stamp = dos::pack_dos_time(when);
  EXPECT_EQ(stamp.time, (4 << 11) | (5 << 5) | 3);
  EXPECT_EQ(stamp.date, ((2001 - 1980) << 9) | (2 << 5) | 3);
  EXPECT_EQ(dos::unpack_dos_time(stamp), when);
  EXPECT_EQ(dos::unpack_dos_time(dos::pack_dos_time(when + 1)), when);  // two-second steps
  const dos::DosTimeDate early = dos::pack_dos_time(0);
  EXPECT_EQ(early.time, 0);
  EXPECT_EQ(early.date, (1 << 5) | 1);
}

}  // namespace
