#include "timeutil/dates.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <ctime>
#include <limits>

#include "runprot/defcon.h"
#include "runprot/exitrc.h"
#include "runprot/lfns.h"
#include "textrec/layout.h"

namespace timeutil {

namespace {

// Whole part, cut towards zero.
double AINT(double a) {
  return std::trunc(a);
}

// Remainder with the sign of a.
double MOD(double a, double b) {
  return a - AINT(a / b) * b;
}

// Nearest whole number, halves away from zero.
double ANINT(double a) {
  return std::round(a);
}

// Whole part as an integer. Values outside the integer range (an epoch of
// 1.0E20 passed by mistake) are held at its ends instead of overflowing.
int INT(double a) {
  constexpr double lo = std::numeric_limits<int>::min();
  constexpr double hi = std::numeric_limits<int>::max();
  if (std::isnan(a)) return 0;
  if (a <= lo) return std::numeric_limits<int>::min();
  if (a >= hi) return std::numeric_limits<int>::max();
  return static_cast<int>(a);
}

}  // namespace

void CLOCKNOW(int values[8]) {
  using namespace std::chrono;
  const auto now = system_clock::now();
  const std::time_t secs = system_clock::to_time_t(now);
  const auto ms = duration_cast<milliseconds>(now.time_since_epoch()).count() % 1000;

  std::tm local{};
  std::tm utc{};
  localtime_r(&secs, &local);
  gmtime_r(&secs, &utc);

  // Offset from the two broken-down times: they differ by at most one day.
  int dayDiff = local.tm_yday - utc.tm_yday;
  if (local.tm_year != utc.tm_year) dayDiff = local.tm_year > utc.tm_year ? 1 : -1;
  const int offset =
      dayDiff * 1440 + (local.tm_hour - utc.tm_hour) * 60 + (local.tm_min - utc.tm_min);

  values[0] = local.tm_year + 1900;
  values[1] = local.tm_mon + 1;
  values[2] = local.tm_mday;
  values[3] = offset;
  values[4] = local.tm_hour;
  values[5] = local.tm_min;
  values[6] = local.tm_sec;
  values[7] = static_cast<int>(ms < 0 ? ms + 1000 : ms);
}

double CAL2MJD(int year, int month, double day) {
  // The sum before the day is added depends on year and month alone, and a
  // table of epochs repeats them line after line: the last one is kept. The
  // result is the same sum, added in the same order.
  struct MonthStart {
    bool known = false;
    int year = 0;
    int month = 0;
    double sum = 0.0;
  };
  static MonthStart last;
  if (!last.known || last.year != year || last.month != month) {
    // In 64 bits, so that the shift of January and February and the month
    // factor stay defined for every year and month an int can hold.
    long long y = year;
    long long m = month;
    if (m <= 2) {
      y = y - 1;
      m = m + 12;
    }
    const double yd = static_cast<double>(y);
    last = {true, year, month,
            365.25 * yd - MOD(365.25 * yd, 1.0) - 679006.0 +
                AINT(30.6001 * static_cast<double>(m + 1)) + 2 - static_cast<double>(y / 100) +
                static_cast<double>(y / 400)};
  }
  return last.sum + day;
}

void MJD2CAL(double mjd, int& year, int& month, double& day) {
  const double f = MOD(mjd, 1.0);
  const double jd = mjd + 1 - f + 2400000.0;
  const int alpha = INT((jd - 1867216.25) * (1.0 / 36524.25));
  const double b = jd + 1 + alpha - alpha / 4 - 1720995;
  const int c = INT((b - 122.1) * (1.0 / 365.25));
  const double d = 365.25 * c - MOD(365.25 * c, 1.0);
  const int e = INT((b - d) * (1.0 / 30.6001));
  day = ANINT(b - d - AINT(30.6001 * e)) + f;
  // Far outside the calendar c and e sit at the ends of the int range; the
  // month and year are then taken in 64 bits and held there too.
  const long long mon = e > 13 ? e - 13LL : e - 1LL;
  month = INT(static_cast<double>(mon));
  year = INT(static_cast<double>(mon <= 2 ? c + 1LL : c));
}

void RADGMS(int type, double x, char& sign, int& hours, int& minutes, double& seconds) {
  int conv = type;
  double eps = 1.0E-6;
  if (type >= 10) {
    conv = type % 10;
    eps = 1.0E-14;
  }

  double value = 0.0;
  double base = 60.0;
  switch (conv) {
    case 0:
      value = std::fabs(x) * 43200.0 / runprot::pi;
      break;
    case 1:
      value = std::fabs(x) * 648000.0 / runprot::pi;
      break;
    case 2:
      value = std::fabs(x) * 2000000.0 / runprot::pi;
      base = 100.0;
      break;
    case 3:
      value = MOD(x, 1.0) * 86400.0;
      break;
    default:
      textrec::putRec(runprot::errLfn,
                      "(/,' *** SR RADGMS: ILLEGAL TRANSFORMATION TYPE',/,16X,'TRANS. TYPE:',I2)",
                      conv);
      runprot::EXITRC(2);
  }

  const double s = value + eps;
  hours = INT(s / (base * base));
  const double r = s - hours * base * base;
  minutes = INT(r / base);
  seconds = std::max(r - minutes * base - eps, 0.0);

  if (conv != 3) sign = x < 0.0 ? '-' : ' ';
}

}  // namespace timeutil
