/*
 * Checks the timeutil date and angle helpers against known values, round trips and limit cases.
 * CAL2MJD turns a year, month and fractional day into a Modified Julian Date, and MJD2CAL turns it
 * back. YEAR4 widens two-digit years. RADGMS splits an angle or a day fraction into sign and
 * sexagesimal parts, and its fixture sets runprot::DEFCON(0) so that an illegal type ends the run
 * in a way runToEnd can capture. ClockTest saves TZ before each test and restores it afterwards,
 * so the zones set by CLOCKNOW's test do not leak into later tests.
 */
#include "timeutil/dates.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <ctime>
#include <limits>
#include <string>

#include "runprot/defcon.h"
#include "timeutil/err_capture.h"

namespace {

using namespace timeutil;

// MJD 0 is 1858-11-17, and the day fraction carries straight into the result: 2000-02-29.25 gives
// 51603.25.
TEST(Cal2Mjd, KnownDates) {
  struct Case {
    int y, m;
    double d, mjd;
  };
  const Case cases[] = {
      {2000, 1, 1.0, 51544.0},  {1999, 12, 31.5, 51543.5}, {2013, 3, 1.0, 56352.0},
      {2013, 2, 28.0, 56351.0}, {1858, 11, 17.0, 0.0},     {2000, 2, 29.25, 51603.25},
      {1960, 1, 1.0, 36934.0},  {2059, 1, 1.0, 73094.0},
  };
  for (const Case& c : cases) {
    EXPECT_DOUBLE_EQ(CAL2MJD(c.y, c.m, c.d), c.mjd) << c.y << "-" << c.m << "-" << c.d;
  }
}

// The part of the sum that year and month give is kept from one call to the
// next: a result does not depend on the calls before it, to the last bit.
TEST(Cal2Mjd, ResultDoesNotDependOnTheCallBefore) {
  struct Date {
    int y, m;
    double d;
  };
  const Date dates[] = {{2013, 12, 9.6702}, {2013, 12, 31.999}, {2014, 1, 1.0},
                        {2014, 2, 28.5},    {2000, 2, 29.25},   {-4713, 1, 1.5},
                        {2013, 11, 9.6702}, {2012, 12, 9.6702}, {2013, 12, 0.0}};
  // Every ordered pair is tried, including a date after itself. The call with d + 1.0 changes only
  // the day, so any year and month part kept from it must still give the same bits.
  for (const Date& first : dates) {
    for (const Date& then : dates) {
      (void)CAL2MJD(first.y, first.m, first.d);
      const double afterFirst = CAL2MJD(then.y, then.m, then.d);
      (void)CAL2MJD(then.y, then.m, then.d + 1.0);
      // EXPECT_EQ compares exactly rather than within a few ulps, as the test name requires.
      EXPECT_EQ(CAL2MJD(then.y, then.m, then.d), afterFirst)
          << then.y << "-" << then.m << " after " << first.y << "-" << first.m;
    }
  }
}

// Years and months at the int limits must still give the listed whole numbers exactly.
TEST(Cal2Mjd, ExtremeArgumentsGiveDefinedValues) {
  // Meaningless dates, but each with the value of the formula.
  constexpr int lo = std::numeric_limits<int>::min();
  constexpr int hi = std::numeric_limits<int>::max();
  struct Case {
    int y, m;
    double d, mjd;
  };
  const Case cases[] = {
      {lo, 1, 1.0, -784352975245.0},
      {hi, 12, 31.0, 784351617363.0},
      {2000, hi, 1.0, 65713265859.0},
      {2000, lo, 1.0, -65713162863.0},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(CAL2MJD(c.y, c.m, c.d), c.mjd) << c.y << "-" << c.m << "-" << c.d;
  }
}

// Finite extremes only need a year beyond a million in the right direction. For -infinity and NaN
// only d is checked, and it must be NaN.
TEST(Mjd2Cal, EpochsOutsideTheCalendarGiveDefinedValues) {
  struct Case {
    double mjd;
    int yearSign;  // -1 far in the past, +1 far in the future, 0 not a number
  };
  const Case cases[] = {
      {-1.0E12, -1},
      {-1.0E300, -1},
      {-std::numeric_limits<double>::infinity(), 0},
      {1.0E12, 1},
      {1.0E20, 1},
      {std::numeric_limits<double>::max(), 1},
      {std::numeric_limits<double>::quiet_NaN(), 0},
  };
  for (const Case& c : cases) {
    int y = 0, m = 0;
    double d = 0.0;
    MJD2CAL(c.mjd, y, m, d);
    if (c.yearSign < 0) {
      EXPECT_LT(y, -1000000) << c.mjd;
    } else if (c.yearSign > 0) {
      EXPECT_GT(y, 1000000) << c.mjd;
    } else {
      EXPECT_TRUE(std::isnan(d)) << c.mjd;
    }
  }
}

// A half-day fraction stays in d: 51544.5 gives 2000-01-01 with d = 1.5.
TEST(Mjd2Cal, KnownEpochs) {
  struct Case {
    double mjd;
    int y, m;
    double d;
  };
  const Case cases[] = {
      {51544.5, 2000, 1, 1.5},  {56351.0, 2013, 2, 28.0},  {55256.75, 2010, 3, 1.75},
      {51603.0, 2000, 2, 29.0}, {56657.0, 2013, 12, 31.0}, {56658.0, 2014, 1, 1.0},
      {0.0, 1858, 11, 17.0},
  };
  for (const Case& c : cases) {
    int y = 0, m = 0;
    double d = 0.0;
    MJD2CAL(c.mjd, y, m, d);
    EXPECT_EQ(y, c.y) << c.mjd;
    EXPECT_EQ(m, c.m) << c.mjd;
    EXPECT_NEAR(d, c.d, 1e-9) << c.mjd;
  }
}

// Covers 1960-01-01 (36934) up to the day before 2059-01-01 (73094). The 0.25 keeps each day
// fraction nonzero, and ASSERT stops at the first failing day instead of reporting thousands.
TEST(Mjd2Cal, RoundTripsEveryDayOfACentury) {
  for (int mjd = 36934; mjd < 73094; ++mjd) {
    int y = 0, m = 0;
    double d = 0.0;
    MJD2CAL(mjd + 0.25, y, m, d);
    ASSERT_DOUBLE_EQ(CAL2MJD(y, m, d), mjd + 0.25) << mjd;
    ASSERT_TRUE(m >= 1 && m <= 12 && d >= 1.0 && d < 32.0) << mjd;
  }
}

// 0 to 59 map to 20xx, 60 to 99 map to 19xx, and 100 or more pass through unchanged.
TEST(Year4, Pivot) {
  const int cases[][2] = {{59, 2059}, {60, 1960}, {99, 1999}, {0, 2000}, {2013, 2013}, {100, 100}};
  for (const auto& c : cases) EXPECT_EQ(YEAR4(c[0]), c[1]) << c[0];
}

class RadgmsTest : public EndingRunTest {
 protected:
  void SetUp() override {
    EndingRunTest::SetUp();
    runprot::DEFCON(0);
  }
};

// Type 3 takes x in days, wraps it modulo a day (1.25 gives 6 h) and leaves sign untouched. Type 0
// gives hours from radians, 1 gives degrees, and 2 gives grads (pi/2 gives 100). Type 11 matches
// type 1.
TEST_F(RadgmsTest, Conversions) {
  const double pi = 4.0 * std::atan(1.0);
  struct Case {
    int type;
    double x;
    char sign;
    int hours, minutes;
    double seconds;
  };
  const Case cases[] = {
      {3, 0.5, '?', 12, 0, 0.0},
      {3, 1.25, '?', 6, 0, 0.0},
      {3, (3600.0 * 7 + 60 * 8 + 9.5) / 86400, '?', 7, 8, 9.5},
      {1, -pi / 4, '-', 45, 0, 0.0},
      {1, pi / 4 + pi / 648000 * 61.5, ' ', 45, 1, 1.5},
      {0, pi / 12, ' ', 1, 0, 0.0},
      {0, -pi / 8, '-', 1, 30, 0.0},
      {2, pi / 2, ' ', 100, 0, 0.0},
      {2, pi / 200 * 1.505, ' ', 1, 50, 50.0},
      {11, pi / 4, ' ', 45, 0, 0.0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::Message() << "type " << c.type << " x " << c.x);
    // Sentinels show which outputs RADGMS writes; sign keeps '?' only for type 3.
    char sign = '?';
    int h = -1, m = -1;
    double s = -1.0;
    RADGMS(c.type, c.x, sign, h, m, s);
    EXPECT_EQ(sign, c.sign);
    EXPECT_EQ(h, c.hours);
    EXPECT_EQ(m, c.minutes);
    EXPECT_NEAR(s, c.seconds, 1e-9);
  }
}

TEST_F(RadgmsTest, GuardAgainstSixtySeconds) {
  char sign = ' ';
  int h = 0, m = 0;
  double s = 0.0;
  // 1e-10 day is about 8.64 microseconds before midnight, so the seconds must stay below 60 rather
  // than carry into the hours.
  RADGMS(3, 0.9999999999, sign, h, m, s);
  EXPECT_EQ(h, 23);
  EXPECT_EQ(m, 59);
  EXPECT_GT(s, 59.99);
  EXPECT_LT(s, 60.0);

  // A tenth of a microsecond below a minute: the coarse guard makes it the
  // full minute, the fine one keeps it.
  const double x = 59.9999999 / 86400;
  RADGMS(3, x, sign, h, m, s);
  EXPECT_EQ(m, 1);
  EXPECT_EQ(s, 0.0);
  // Type 13 is type 3 plus 10, and it selects the finer guard.
  RADGMS(13, x, sign, h, m, s);
  EXPECT_EQ(m, 0);
  EXPECT_NEAR(s, 59.9999999, 1e-7);
}

TEST_F(RadgmsTest, IllegalTypeEndsTheRun) {
  struct Case {
    int type;
    const char* shown;
  };
  // Type 14 is reported as " 4", so the tens digit is dropped before the check, and the rest is
  // shown in two characters.
  const Case cases[] = {{4, " 4"}, {14, " 4"}, {-1, "-1"}};
  for (const Case& c : cases) {
    char sign = ' ';
    int h = 0, m = 0;
    double s = 0.0;
    // runToEnd captures whether the run ended, its exit status and the error text.
    const Ended e = runToEnd([&] { RADGMS(c.type, 0.5, sign, h, m, s); });
    EXPECT_TRUE(e.ended) << c.type;
    EXPECT_EQ(e.exitStatus, 1);
    EXPECT_EQ(e.err, std::string("\n *** SR RADGMS: ILLEGAL TRANSFORMATION TYPE\n") +
                         "                TRANS. TYPE:" + c.shown + "\n");
  }
}

// hadTz_ tells an unset TZ apart from an empty one, so TearDown can unset it instead of setting it
// to "".
class ClockTest : public ::testing::Test {
 protected:
  void SetUp() override {
    const char* tz = std::getenv("TZ");
    hadTz_ = tz != nullptr;
    if (hadTz_) savedTz_ = tz;
  }
  void TearDown() override {
    if (hadTz_) {
      ::setenv("TZ", savedTz_.c_str(), 1);
    } else {
      ::unsetenv("TZ");
    }
    ::tzset();
  }
  bool hadTz_ = false;
  std::string savedTz_;
};

TEST_F(ClockTest, LocalTimeAndOffset) {
  struct Case {
    const char* tz;
    int offset;
  };
  // Zones far east and west, so that local and UTC dates differ at most times.
  const Case cases[] = {{"UTC0", 0}, {"EAST-14", 840}, {"WEST+12", -720}, {"HALF+5:30", -330}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.tz);
    ::setenv("TZ", c.tz, 1);
    ::tzset();
    int v[8] = {};
    const std::time_t before = std::time(nullptr);
    CLOCKNOW(v);
    // The offset is in minutes east of UTC; the POSIX zone "EAST-14" gives 840.
    EXPECT_EQ(v[3], c.offset);

    std::tm local{};
    ::localtime_r(&before, &local);
    // From the checks, v holds year, month, day, offset, hour, minute, second and millisecond.
    EXPECT_EQ(v[0], local.tm_year + 1900);
    EXPECT_TRUE(v[1] >= 1 && v[1] <= 12 && v[2] >= 1 && v[2] <= 31);
    EXPECT_TRUE(v[4] >= 0 && v[4] <= 23 && v[5] >= 0 && v[5] <= 59 && v[6] >= 0 && v[6] <= 60);
    EXPECT_TRUE(v[7] >= 0 && v[7] <= 999);
    // The clock values, taken back to UTC, give the time read just before.
    const double mjd =
        CAL2MJD(v[0], v[1], v[2] + (v[4] * 3600 + v[5] * 60 + v[6] - v[3] * 60) / 86400.0);
    // 40587 is the MJD of the Unix epoch. The 2-second tolerance covers the gap between time() and
    // CLOCKNOW and the dropped milliseconds.
    const double unixMjd = 40587.0 + static_cast<double>(before) / 86400.0;
    EXPECT_NEAR((mjd - unixMjd) * 86400.0, 0.0, 2.0);
  }
}

}  // namespace
