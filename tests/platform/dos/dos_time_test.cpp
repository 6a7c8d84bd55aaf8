/*
 * Checks the conversion between Linux times and the packed 16-bit DOS time and date, in both
 * directions. One test packs a local time, looks at the bits and unpacks it again. The other two
 * run over tables of stamps built mostly by packed(): those of MOMENTS must unpack to the local
 * time written beside them, those of NO_MOMENTS to dos::NO_MOMENT.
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
  // Second 7 is stored as 7 / 2 = 3 and comes back as second 6, which is when itself.
  EXPECT_EQ(dos::unpack_dos_time(dos::pack_dos_time(when + 1)), when);  // two-second steps
  // Time 0 lies before 1980 in any time zone, so it packs to the earliest stamp, 1980-01-01
  // 00:00:00.
  const dos::DosTimeDate early = dos::pack_dos_time(0);
  EXPECT_EQ(early.time, 0);
  EXPECT_EQ(early.date, (1 << 5) | 1);
}

// A packed date and time from its fields as DOS packs them, unchecked.
dos::DosTimeDate packed(int year, int month, int day, int hour, int minute, int two_seconds) {
  // The fields are only shifted and joined, so a value too wide for its bits would spill into the
  // next field: the hour has 5, the minute 6, the two-second steps 5. The casts are needed because
  // braces allow no narrowing from int.
  return {static_cast<std::uint16_t>(hour << 11 | minute << 5 | two_seconds),
          static_cast<std::uint16_t>((year - 1980) << 9 | month << 5 | day)};
}

struct Moment {
  const char* name;
  dos::DosTimeDate stamp;
  // The second is twice the last argument of packed(): 29 there is 58 here.
  int year, month, day, hour, minute, second;  // the moment it names
};

void PrintTo(const Moment& moment, std::ostream* out) { *out << moment.name; }

// The edges of each field, within its range.
const Moment MOMENTS[] = {
    {"TheFirstMoment", packed(1980, 1, 1, 0, 0, 0), 1980, 1, 1, 0, 0, 0},
    {"TheLastMoment", packed(2107, 12, 31, 23, 59, 29), 2107, 12, 31, 23, 59, 58},
    {"TheLastOfAThirtyDayMonth", packed(1999, 4, 30, 12, 0, 0), 1999, 4, 30, 12, 0, 0},
    {"TheTwentyNinthOfALeapFebruary", packed(2024, 2, 29, 1, 2, 3), 2024, 2, 29, 1, 2, 6},
    {"TheTwentyNinthOfFebruary2000", packed(2000, 2, 29, 0, 0, 0), 2000, 2, 29, 0, 0, 0},
    {"TheTwentyEighthOfFebruary2100", packed(2100, 2, 28, 0, 0, 0), 2100, 2, 28, 0, 0, 0},
};

class AValidStamp : public ::testing::TestWithParam<Moment> {};

TEST_P(AValidStamp, NamesItsMoment) {
  const Moment& m = GetParam();
  EXPECT_EQ(dos::unpack_dos_time(m.stamp), test_support::local_time(m.year, m.month, m.day, m.hour, m.minute, m.second));
}

// The name ends up in the name of the test, so it must be unique in the table and made of letters,
// digits and underscores.
INSTANTIATE_TEST_SUITE_P(Edges, AValidStamp, ::testing::ValuesIn(MOMENTS),
                         [](const ::testing::TestParamInfo<Moment>& m) { return m.param.name; });

struct NoMoment {
  const char* name;
  dos::DosTimeDate stamp;
};

void PrintTo(const NoMoment& stamp, std::ostream* out) { *out << stamp.name; }

// Each field just past its range and at the most its bits hold, the rest valid.
const NoMoment NO_MOMENTS[] = {
    {"MonthZero", packed(2001, 0, 3, 4, 5, 6)},
    {"MonthThirteen", packed(2001, 13, 3, 4, 5, 6)},
    {"MonthFifteen", packed(2001, 15, 3, 4, 5, 6)},
    {"DayZero", packed(2001, 2, 0, 4, 5, 6)},
    {"TheThirtyFirstOfApril", packed(2001, 4, 31, 4, 5, 6)},
    {"TheTwentyNinthOfFebruaryInACommonYear", packed(2023, 2, 29, 4, 5, 6)},
    {"TheTwentyNinthOfFebruary2100", packed(2100, 2, 29, 4, 5, 6)},
    {"TheThirtiethOfALeapFebruary", packed(2024, 2, 30, 4, 5, 6)},
    {"HourTwentyFour", packed(2001, 2, 3, 24, 5, 6)},
    {"HourThirtyOne", packed(2001, 2, 3, 31, 5, 6)},
    {"MinuteSixty", packed(2001, 2, 3, 4, 60, 6)},
    {"MinuteSixtyThree", packed(2001, 2, 3, 4, 63, 6)},
    {"SecondSixty", packed(2001, 2, 3, 4, 5, 30)},
    {"SecondSixtyTwo", packed(2001, 2, 3, 4, 5, 31)},
    {"EveryBitSet", {0xFFFF, 0xFFFF}},
};

class AnImpossibleStamp : public ::testing::TestWithParam<NoMoment> {};

TEST_P(AnImpossibleStamp, NamesNoMoment) { EXPECT_EQ(dos::unpack_dos_time(GetParam().stamp), dos::NO_MOMENT); }

INSTANTIATE_TEST_SUITE_P(Fields, AnImpossibleStamp, ::testing::ValuesIn(NO_MOMENTS),
                         [](const ::testing::TestParamInfo<NoMoment>& stamp) { return stamp.param.name; });

}  // namespace
