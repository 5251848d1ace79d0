/*
 * Reads fixed-column records into int, double and string targets, through getRec and through a
 * compiled ReadPlan. Each case checks the returned RecStatus and, when it is ok, the stored value.
 * The cases cover blanks inside numbers, implied decimals, exponents, fields past the record's
 * end, text truncation and padding, and what happens when targets and descriptors do not pair up.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "textrec/blanks.h"
#include "textrec/layout.h"

namespace textrec {
namespace {

TEST(LayoutRead, IntegerFields) {
  struct Case {
    const char* rec;
    const char* layout;
    RecStatus status;
    int value;  // expected when ok
  };
  const Case cases[] = {
      {"  5", "(I3)", RecStatus::ok, 5},
      {"", "(I3)", RecStatus::ok, 0},
      {"   ", "(I3)", RecStatus::ok, 0},
      {" -5", "(I3)", RecStatus::ok, -5},
      {"1 2", "(I3)", RecStatus::ok, 12},
      {"12 ", "(I3)", RecStatus::ok, 12},
      {"G01", "(I3)", RecStatus::error, 0},
      {"1.0", "(I3)", RecStatus::error, 0},
      {"1-2", "(I3)", RecStatus::error, 0},
      {"12345", "(I3)", RecStatus::ok, 123},
      // The last two characters of an output file name, read in I2.
      {"05", "(I2)", RecStatus::ok, 5},
      {"+5", "(I2)", RecStatus::ok, 5},
      {"-5", "(I2)", RecStatus::ok, -5},
      {" 5", "(I2)", RecStatus::ok, 5},
      {"L5", "(I2)", RecStatus::error, 0},
      {"5L", "(I2)", RecStatus::error, 0},
      {" +", "(I2)", RecStatus::error, 0},
      {"5-", "(I2)", RecStatus::error, 0},
      {"99999999999", "(I11)", RecStatus::error, 0},
      // Ten columns hold numbers beyond an int.
      {"9999999999", "(I10)", RecStatus::error, 0},
      {"2147483647", "(I10)", RecStatus::ok, 2147483647},
      {"2147483648", "(I10)", RecStatus::error, 0},
      {"-2147483648", "(I11)", RecStatus::ok, -2147483647 - 1},
      {"-2147483649", "(I11)", RecStatus::error, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.layout) + " [" + c.rec + "]");
    // v is seeded with -999 and compared only on ok, so an error case may leave any value in it.
    int v = -999;
    EXPECT_EQ(getRec(c.rec, c.layout, v), c.status);
    if (c.status == RecStatus::ok) {
      EXPECT_EQ(v, c.value);
    }
    // A compiled plan, which converts into an int on its own path, reads alike.
    const std::string rec = c.rec;
    int p = -999;
    // The Line is built from the std::string's pointer and size, so the plan reads exactly the
    // same bytes that getRec saw.
    EXPECT_EQ(ReadPlan(c.layout).read(Line(rec.data(), rec.size()), p), c.status);
    if (c.status == RecStatus::ok) {
      EXPECT_EQ(p, c.value);
    }
  }
}

TEST(LayoutRead, RealFields) {
  struct Case {
    const char* field;
    RecStatus status;
    double value;
  };
  // Without a point, d digits are implied as decimals. "12E1" is first read as 0.12 and then
  // scaled by 10^1 to 1.2. Blanks are dropped ("12 5" gives 1.25), and a sign before the exponent
  // digits stands for the letter.
  const Case cases[] = {
      {"     12.34", RecStatus::ok, 12.34},
      {"      1234", RecStatus::ok, 12.34},  // no point: the last 2 digits are decimals
      {"  -.5     ", RecStatus::ok, -0.5},
      {"    12 5  ", RecStatus::ok, 1.25},
      {"1.0+5     ", RecStatus::ok, 1.0e5},
      {"1.5d2     ", RecStatus::ok, 150.0},
      {"1.5E-2    ", RecStatus::ok, 0.015},
      {"12E1      ", RecStatus::ok, 1.2},
      {"          ", RecStatus::ok, 0.0},
      {"+         ", RecStatus::ok, 0.0},
      {"1.2.3     ", RecStatus::error, 0.0},
      {"1e        ", RecStatus::error, 0.0},
      {"  abc     ", RecStatus::error, 0.0},
      {"1.5x      ", RecStatus::error, 0.0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string("[") + c.field + "]");
    double v = -999.0;
    EXPECT_EQ(getRec(c.field, "(F10.2)", v), c.status);
    if (c.status == RecStatus::ok) {
      EXPECT_DOUBLE_EQ(v, c.value);
    }
  }
  double v = 0.0;
  // An explicit point overrides the 4 implied decimals: 0.1234 times 10^4 gives 1234.
  EXPECT_EQ(getRec(" 0.1234E+04", "(E11.4)", v), RecStatus::ok);
  EXPECT_DOUBLE_EQ(v, 1234.0);
}

TEST(LayoutRead, RealFieldsAtTheEdges) {
  // 1 + 2^-53 lies halfway between 1 and the next double: only a digit far
  // behind it decides that the value rounds up.
  const std::string half = "1.00000000000000011102230246251565404236316680908203125";
  // 85 ones read as 85 digits. In F85.0 that puts the first digit at 10^84; .2 moves it to 10^82,
  // and in E89.1 the implied decimal and E+02 together give 10^85.
  const std::string ones85(85, '1');
  struct Case {
    std::string layout;
    std::string field;
    double value;
  };
  // The half cases need the reader to round from every digit. A final 1 after 80 zeros tips the
  // value up, while all zeros leave it at 1.0.
  const Case cases[] = {
      // Without a point every digit keeps its power of ten.
      {"(F85.0)", ones85, 1.1111111111111111e84},
      {"(F85.2)", ones85, 1.1111111111111111e82},
      {"(E89.1)", ones85 + "E+02", 1.1111111111111111e85},
      {"(F100.0)", std::string(15, ' ') + ones85, 1.1111111111111111e84},
      {"(F140.0)", half + std::string(80, '0') + "1", 1.0000000000000002},
      {"(F140.0)", half + std::string(81, '0'), 1.0},
      // A minus zero keeps its sign.
      {"(F5.2)", "-0.00", -0.0},
      {"(E9.2)", "-0.00E+00", -0.0},
      {"(F3.0)", " - ", -0.0},
      {"(F5.2)", " 0.00", 0.0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.layout + " [" + c.field + "]");
    double v = -999.0;
    ASSERT_EQ(getRec(c.field, c.layout, v), RecStatus::ok);
    // EXPECT_EQ treats -0.0 and 0.0 as equal, so the sign of zero is checked separately through
    // std::signbit.
    EXPECT_EQ(v, c.value);
    EXPECT_EQ(std::signbit(v), std::signbit(c.value));
  }
}

TEST(LayoutRead, ResultLines) {
  double share = -1.0;
  const std::string bad = " BAD OBSERVATIONS    :        12.34 %";
  // 22X skips the 22 columns of the label. F13.2 then covers exactly "        12.34", and the
  // trailing " %" lies beyond the field.
  EXPECT_EQ(getRec(bad, "(22X,F13.2)", share), RecStatus::ok);
  EXPECT_DOUBLE_EQ(share, 12.34);

  double rms = -1.0;
  // The 'x' falls inside the F13.2 columns, so the whole read fails.
  EXPECT_EQ(getRec(" RMS OF UNIT WEIGHT  :    x", "(22X,F13.2)", rms), RecStatus::error);
  // Columns beyond the record are blanks.
  EXPECT_EQ(getRec(" RMS OF UNIT", "(22X,F13.2)", rms), RecStatus::ok);
  // The record ends before column 23, so the field is all blank and reads as 0.
  EXPECT_DOUBLE_EQ(rms, 0.0);
}

TEST(LayoutRead, EpochLine) {
  // The 1X steps over the '/' between the two counts. The trailing "+-" lies past the last
  // descriptor and is never read.
  const std::string rec = "    12" + blanks(14) + "STA1            " + " 3/10" + blanks(25) + "+-";
  int epo = 0, b = 0, n = 0;
  std::string name(16, '?');
  EXPECT_EQ(getRec(rec, "(I6,14X,A16,I2,1X,I2)", epo, name, b, n), RecStatus::ok);
  EXPECT_EQ(epo, 12);
  EXPECT_EQ(name, "STA1            ");
  EXPECT_EQ(b, 3);
  EXPECT_EQ(n, 10);
}

TEST(LayoutRead, OutlierTableLine) {
  const std::string window36 = "13 12 09 16 05 07  13 12 09 17 05 07";
  const std::string rec =
      "    1    2 " + std::string("STA1            ") + "  OUT  12  " + window36 + "    60";
  ASSERT_EQ(rec.size(), 80u);
  std::string name(16, ' '), type(3, ' '), window(36, ' ');
  int sat = -1, count = -1;
  // The three skips pass over the two leading numbers. The A fields take their widths from the
  // layout and exactly fill the targets.
  EXPECT_EQ(getRec(rec, "(5X,4X,2X,A16,2X,A3,I4,2X,A36,I6)", name, type, sat, window, count),
            RecStatus::ok);
  EXPECT_EQ(name, "STA1            ");
  EXPECT_EQ(type, "OUT");
  EXPECT_EQ(sat, 12);
  EXPECT_EQ(window, window36);
  EXPECT_EQ(count, 60);

  const std::string letters = "    1    2 STA1              OUT  G1";
  // Here the I4 columns hold "  G1", which is not a number, so the read reports an error.
  EXPECT_EQ(getRec(letters, "(5X,4X,2X,A16,2X,A3,I4,2X,A36,I6)", name, type, sat, window, count),
            RecStatus::error);
}

TEST(LayoutRead, TextFields) {
  // A: the rest of the record up to the target's length, blank-padded.
  std::string line(80, '?');
  // A without a width takes as many columns as the target holds, here 80, so the 5 record
  // characters are padded with 75 blanks.
  EXPECT_EQ(getRec("short", "(A)", line), RecStatus::ok);
  EXPECT_EQ(line, "short" + blanks(75));
  std::string three(3, '?');
  EXPECT_EQ(getRec("ABCDEF", "(A)", three), RecStatus::ok);
  EXPECT_EQ(three, "ABC");

  // Aw into a shorter target keeps the rightmost characters of the w columns.
  std::string two(2, '?');
  // A5 takes columns 1 to 5. For a 2-character target, only the last two of them are kept: "DE",
  // or blanks when the record is shorter.
  EXPECT_EQ(getRec("ABCDE", "(A5)", two), RecStatus::ok);
  EXPECT_EQ(two, "DE");
  EXPECT_EQ(getRec("ABC", "(A5)", two), RecStatus::ok);
  EXPECT_EQ(two, "  ");
  std::string eight(8, '?');
  // Into a longer target the 5 columns are left-aligned and padded, which is the opposite of the
  // shorter-target case.
  EXPECT_EQ(getRec("ABCDEFG", "(A5)", eight), RecStatus::ok);
  EXPECT_EQ(eight, "ABCDE   ");

  std::string sta(16, ' '), fil(32, ' ');
  const std::string station = " STATION:  STA1            " + blanks(8) + "STA10010.OBS";
  EXPECT_EQ(getRec(station, "(11X,A16,8X,A32)", sta, fil), RecStatus::ok);
  EXPECT_EQ(sta, "STA1            ");
  EXPECT_EQ(fil, "STA10010.OBS" + blanks(20));

  std::string name(6, ' '), value(16, ' ');
  // The layout is written without parentheses. The 3X skips " = ", so value starts at the digits.
  EXPECT_EQ(getRec("C      = 299792458.", "A6,3X,A16", name, value), RecStatus::ok);
  EXPECT_EQ(name, "C     ");
  EXPECT_EQ(value, "299792458." + blanks(6));
}

TEST(LayoutRead, SlashAndLayoutEnd) {
  int a = -1, b = -1;
  // Everything is read before the slash.
  EXPECT_EQ(getRec(" 1", "(I2,/)", a), RecStatus::ok);
  EXPECT_EQ(a, 1);
  // A target after the slash would need a further record.
  EXPECT_EQ(getRec(" 3 4", "(I2,/,I2)", a, b), RecStatus::eof);
  EXPECT_EQ(a, 3);
  EXPECT_EQ(b, -1);
  // Two targets but only one descriptor: the second target needs another record, so this also ends
  // in eof.
  EXPECT_EQ(getRec(" 5 6", "(I2)", a, b), RecStatus::eof);
  // Fewer targets than descriptors: reading stops at the first one left over.
  EXPECT_EQ(getRec(" 7xx", "(I2,I2)", a), RecStatus::ok);
  EXPECT_EQ(a, 7);
}

TEST(LayoutRead, NumbersIntoOtherNumericTargets) {
  double x = 0.0;
  EXPECT_EQ(getRec(" 42", "(I3)", x), RecStatus::ok);
  EXPECT_DOUBLE_EQ(x, 42.0);
  int n = 0;
  // An F value stored into an int is cut to its whole part, so 4.75 becomes 4.
  EXPECT_EQ(getRec(" 4.75", "(F5.2)", n), RecStatus::ok);
  EXPECT_EQ(n, 4);
}

}  // namespace
}  // namespace textrec
