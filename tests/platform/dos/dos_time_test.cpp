/*
 * Checks packing a local time into the DOS time and date words and unpacking it again: seconds are
 * halved, years count from 1980.
 */
#include "platform/dos/dos_time.h"

#include <gtest/gtest.h>

#include <ctime>

#include "tests/support/local_time.h"

namespace {

TEST(DosTime, PackLocalTimeAndComeBackToTheSameSecond) {
  const std::time_t when = test_support::local_time(2001, 2, 3, 4, 5, 6);
  const dos::DosTimeDate stamp = dos::pack_dos_time(when);
  EXPECT_EQ(stamp.time, (4 << 11) | (5 << 5) | 3);
  EXPECT_EQ(stamp.date, ((2001 - 1980) << 9) | (2 << 5) | 3);
  EXPECT_EQ(dos::unpack_dos_time(stamp), when);
  EXPECT_EQ(dos::unpack_dos_time(dos::pack_dos_time(when + 1)), when);  // two-second steps
  // Time 0 lies before 1980 in every time zone and becomes midnight on 1 January 1980.
  const dos::DosTimeDate early = dos::pack_dos_time(0);
  EXPECT_EQ(early.time, 0);
  EXPECT_EQ(early.date, (1 << 5) | 1);
}

}  // namespace
