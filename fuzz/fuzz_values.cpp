// The value side of the text records and the time routines: arbitrary
// integers and reals (NaN, infinities, extremes, subnormals) through every
// edit descriptor with arbitrary widths, decimals and minimum digits, read
// back where a value was written; free-format writing of random item lists;
// and the date and time routines with arbitrary arguments. The build checks
// for undefined behaviour (overflowing integers, reals converted to integers
// they do not fit), so that such a conversion is a finding like a crash.
#include <fuzzer/FuzzedDataProvider.h>

#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <limits>
#include <string>
#include <vector>

#include "fuzz_support.h"
#include "runprot/defcon.h"
#include "textrec/edit_read.h"
#include "textrec/edit_write.h"
#include "textrec/layout.h"
#include "textrec/listio.h"
#include "timeutil/dates.h"
#include "timeutil/timestr.h"

namespace {

using textrec::RecStatus;
using textrec::Val;

void check(bool ok) {
  if (!ok) __builtin_trap();
}

double pickReal(FuzzedDataProvider& in) {
  static const double edges[] = {
      0.0,
      -0.0,
      0.5,
      -0.5,
      1.5,
      0.1,
      99999.9921875,
      1.0E20,
      -1.0E12,
      1.0E12,
      9223372036854775807.0,
      -9223372036854775808.0,
      9223372036854775808.0,
      2147483647.5,
      -2147483648.5,
      std::numeric_limits<double>::max(),
      std::numeric_limits<double>::lowest(),
      std::numeric_limits<double>::min(),
      std::numeric_limits<double>::denorm_min(),
      -std::numeric_limits<double>::denorm_min(),
      std::numeric_limits<double>::epsilon(),
      std::numeric_limits<double>::infinity(),
      -std::numeric_limits<double>::infinity(),
      std::numeric_limits<double>::quiet_NaN(),
      -std::numeric_limits<double>::quiet_NaN(),
  };
  switch (in.ConsumeIntegralInRange<int>(0, 3)) {
    case 0:
      return edges[in.ConsumeIntegralInRange<std::size_t>(0, std::size(edges) - 1)];
    case 1: {
      // Any bit pattern: every class of double, signalling NaNs included.
      const auto bits = in.ConsumeIntegral<std::uint64_t>();
      double v;
      std::memcpy(&v, &bits, sizeof v);
      return v;
    }
    case 2:
      return in.ConsumeFloatingPoint<double>();
    default:
      // Ordinary magnitudes, where rounding at the last decimal matters.
      return static_cast<double>(in.ConsumeIntegral<std::int32_t>()) /
             std::pow(10.0, in.ConsumeIntegralInRange<int>(0, 12));
  }
}

long long pickInt(FuzzedDataProvider& in) {
  static const long long edges[] = {
      0,
      1,
      -1,
      9,
      -9,
      10,
      99,
      -100,
      std::numeric_limits<int>::max(),
      std::numeric_limits<int>::min(),
      std::numeric_limits<long long>::max(),
      std::numeric_limits<long long>::min(),
  };
  if (in.ConsumeBool()) {
    return edges[in.ConsumeIntegralInRange<std::size_t>(0, std::size(edges) - 1)];
  }
  return in.ConsumeIntegral<long long>();
}

int pickInt32(FuzzedDataProvider& in) {
  static const int edges[] = {0,
                              1,
                              2,
                              12,
                              13,
                              -1,
                              59,
                              60,
                              99,
                              100,
                              1960,
                              2013,
                              std::numeric_limits<int>::max(),
                              std::numeric_limits<int>::min()};
  if (in.ConsumeBool()) {
    return edges[in.ConsumeIntegralInRange<std::size_t>(0, std::size(edges) - 1)];
  }
  return in.ConsumeIntegral<int>();
}

// A width or a number of decimals as a layout may give it: mostly small,
// now and then up to the largest number the layout parser takes.
int pickCount(FuzzedDataProvider& in, int lowest) {
  switch (in.ConsumeIntegralInRange<int>(0, 7)) {
    case 0:
      return in.ConsumeIntegralInRange<int>(lowest, 100000);
    case 1:
    case 2:
      return in.ConsumeIntegralInRange<int>(lowest, 400);
    default:
      return in.ConsumeIntegralInRange<int>(lowest, 40);
  }
}

// A written field holds exactly w columns; I0 at least one.
void checkWidth(const std::string& out, int w) {
  if (w > 0) {
    check(out.size() == static_cast<std::size_t>(w));
  } else {
    check(!out.empty() || w == 0);
  }
}

bool allStars(const std::string& s) {
  return !s.empty() && s.find_first_not_of('*') == std::string::npos;
}

void editDescriptors(FuzzedDataProvider& in) {
  using namespace textrec::detail;
  std::string out;
  switch (in.ConsumeIntegralInRange<int>(0, 6)) {
    case 0: {  // Iw.m of an integer, read back
      const long long v = pickInt(in);
      const int w = pickCount(in, 0);
      const int m = in.ConsumeBool() ? -1 : pickCount(in, 0);
      writeI(out, v, w, m);
      if (w > 0) checkWidth(out, w);
      if (!allStars(out) && !out.empty()) {
        long long back = 1;
        check(readI(out, back) == RecStatus::ok);
        check(back == v || (v == 0 && m == 0));
      }
      break;
    }
    case 1: {  // Iw.m of a real
      const double v = pickReal(in);
      const int w = pickCount(in, 0);
      const int m = in.ConsumeBool() ? -1 : pickCount(in, 0);
      writeIReal(out, v, w, m);
      check(!out.empty() || (w == 0 && m == 0));
      if (w > 0) checkWidth(out, w);
      break;
    }
    case 2: {  // Fw.d, read back with the same descriptor
      const double v = pickReal(in);
      const int w = pickCount(in, 1);
      const int d = pickCount(in, 0);
      writeF(out, v, w, d);
      checkWidth(out, w);
      double back = 0.0;
      if (!allStars(out)) {
        check(readF(out, d, back) == RecStatus::ok);
        check(std::isfinite(back));
        // The value written is v rounded to d decimals.
        if (d <= 15 && std::fabs(v) < 1.0E15) {
          check(std::fabs(back - v) <=
                0.5 * std::pow(10.0, -d) * (1 + 1e-9) + std::fabs(v) * 1e-15);
        }
      }
      break;
    }
    case 3: {  // Ew.d, read back
      const double v = pickReal(in);
      const int w = pickCount(in, 1);
      const int d = pickCount(in, 1);
      writeE(out, v, w, d);
      checkWidth(out, w);
      if (!allStars(out)) {
        double back = 0.0;
        check(readF(out, d, back) == RecStatus::ok);
        if (std::isfinite(v) && std::fabs(v) > 1.0E-300 && std::fabs(v) < 1.0E300 && d <= 15) {
          check(std::fabs(back - v) <= std::fabs(v) * 0.5 * std::pow(10.0, 1 - d) * (1 + 1e-9));
        }
      }
      break;
    }
    case 4: {  // Aw and A
      const std::string v = in.ConsumeRandomLengthString(300);
      const int w = in.ConsumeBool() ? -1 : pickCount(in, 1);
      writeA(out, v, w);
      check(out.size() == (w < 0 ? v.size() : static_cast<std::size_t>(w)));
      break;
    }
    case 5: {  // an I field of any text
      long long v = 0;
      const std::string f = in.ConsumeRandomLengthString(400);
      (void)readI(f, v);
      break;
    }
    default: {  // an F or E field of any text
      double v = 0.0;
      const std::string f = in.ConsumeRandomLengthString(400);
      if (readF(f, pickCount(in, 0), v) == RecStatus::ok) check(!std::isnan(v));
      break;
    }
  }
}

// Values of every kind through the layouts the program writes with, and
// through the engine's conversions between kinds (a real for I, an integer
// for F and E).
void layouts(FuzzedDataProvider& in) {
  static const char* const numeric[] = {
      "(I5)",
      "(I0)",
      "(I2.2)",
      "(I4.4,'-',I2.2)",
      "(F8.2)",
      "(F13.2)",
      "(F70.65)",
      "(E12.4)",
      "(E80.70)",
      "(1X,I3,F9.2,E12.4)",
      "(2(I6,1X,F6.1))",
      "(I25,F30.10,E20.12)",
      "(/,16X,'VALUE:',I7,/)",
  };
  const char* layout = numeric[in.ConsumeIntegralInRange<std::size_t>(0, std::size(numeric) - 1)];
  std::vector<Val> vals;
  const int n = in.ConsumeIntegralInRange<int>(0, 6);
  for (int k = 0; k < n; ++k) {
    if (in.ConsumeBool()) {
      vals.emplace_back(pickReal(in));
    } else {
      vals.emplace_back(pickInt(in));
    }
  }
  (void)textrec::formatRecords(layout, vals);
}

// A free-format write of a random item list: to records, and into a text
// field.
void freeFormat(FuzzedDataProvider& in) {
  std::vector<std::string> texts;
  std::vector<int> kinds;
  const int n = in.ConsumeIntegralInRange<int>(0, 12);
  texts.reserve(static_cast<std::size_t>(n));
  std::vector<Val> vals;
  for (int k = 0; k < n; ++k) {
    switch (in.ConsumeIntegralInRange<int>(0, 2)) {
      case 0:
        texts.push_back(in.ConsumeRandomLengthString(120));
        vals.emplace_back(std::string_view(texts.back()));
        break;
      case 1:
        vals.emplace_back(pickInt(in));
        break;
      default:
        vals.emplace_back(pickReal(in));
        break;
    }
  }
  const auto records = textrec::listRecords(vals);
  check(!records.empty());
  for (const auto& r : records) check(!r.empty() && r[0] == ' ');
  const std::size_t len = in.ConsumeIntegralInRange<std::size_t>(0, 300);
  check(textrec::listWriteStrV(len, vals).size() == len);

  // And a free-format read of any text into each kind of target.
  const std::string text = in.ConsumeRandomLengthString(300);
  int i = 0;
  double d = 0.0;
  std::string s(static_cast<std::size_t>(in.ConsumeIntegralInRange<int>(0, 255)), ' ');
  (void)textrec::listRead(text, i, d, s);
  (void)textrec::listRead(text, d);
}

void dates(FuzzedDataProvider& in) {
  switch (in.ConsumeIntegralInRange<int>(0, 5)) {
    case 0:
      (void)timeutil::CAL2MJD(pickInt32(in), pickInt32(in), pickReal(in));
      break;
    case 1: {
      int y = 0, m = 0;
      double d = 0.0;
      timeutil::MJD2CAL(pickReal(in), y, m, d);
      break;
    }
    case 2:
      (void)timeutil::YEAR4(pickInt32(in));
      break;
    case 3: {
      char sign = ' ';
      int h = 0, m = 0;
      double s = 0.0;
      const int type = in.ConsumeBool() ? in.ConsumeIntegralInRange<int>(0, 13) : pickInt32(in);
      const double x = pickReal(in);
      fuzzsupport::guarded([&] { timeutil::RADGMS(type, x, sign, h, m, s); });
      break;
    }
    case 4: {
      const int form = in.ConsumeBool() ? in.ConsumeIntegralInRange<int>(0, 4) : pickInt32(in);
      timeutil::Timst2Opts opts;
      if (in.ConsumeBool()) {
        opts.decimals = in.ConsumeBool() ? in.ConsumeIntegralInRange<int>(-2, 100) : pickInt32(in);
      }
      std::string text(in.ConsumeIntegralInRange<std::size_t>(0, 260), '#');
      const std::size_t len = text.size();
      if (in.ConsumeBool()) {
        const double epoch = pickReal(in);
        fuzzsupport::guarded([&] { timeutil::TIMST2(form, 1, epoch, text, opts); });
      } else {
        const double epochs[2] = {pickReal(in), pickReal(in)};
        fuzzsupport::guarded([&] { timeutil::TIMST2(form, 2, epochs, text, opts); });
      }
      check(text.size() == len);
      break;
    }
    default: {
      const int n = in.ConsumeIntegralInRange<int>(-2, 4);
      const std::string text = in.ConsumeRandomLengthString(100);
      double epochs[4] = {};
      fuzzsupport::guarded([&] { timeutil::STRTIM(n, text, epochs); });
      break;
    }
  }
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  fuzzsupport::init();
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  fuzzsupport::reset();
  runprot::DEFCON(0);
  FuzzedDataProvider in(data, size);
  for (int op = 0; op < 16 && in.remaining_bytes() > 0; ++op) {
    switch (in.ConsumeIntegralInRange<int>(0, 3)) {
      case 0:
        editDescriptors(in);
        break;
      case 1:
        layouts(in);
        break;
      case 2:
        freeFormat(in);
        break;
      default:
        dates(in);
        break;
    }
  }
  return 0;
}
