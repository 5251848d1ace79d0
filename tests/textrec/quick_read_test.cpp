// The quick conversions and the compiled read plans against the general
// conversions and the layout walk that they stand in for: whatever a field or
// a line holds, both give the same status and the same values.
#include <gtest/gtest.h>

#include <bit>
#include <cstdint>
#include <functional>
#include <random>
#include <string>
#include <tuple>
#include <vector>

#include "textrec/edit_read.h"
#include "textrec/fast_read.h"
#include "textrec/layout.h"

namespace textrec {
namespace {

using detail::convertF;
using detail::convertI;
using detail::quickReadF;
using detail::quickReadI;

std::string randomText(std::mt19937_64& g, std::string_view alphabet, std::size_t maxLen) {
  std::string s(g() % (maxLen + 1), ' ');
  for (char& c : s) c = alphabet[g() % alphabet.size()];
  return s;
}

// A number as programs write them: blanks, an optional sign, digits with or
// without a point; now and then too many digits for the quick path.
std::string randomNumber(std::mt19937_64& g, std::size_t width) {
  std::string digits = std::to_string(g() % 1000000000000ULL);
  if (g() % 8 == 0) digits += std::to_string(g());  // 16 digits and more
  if (g() % 3 != 0) digits.insert(g() % (digits.size() + 1), ".");
  if (g() % 4 == 0) digits.insert(0, g() % 2 ? "-" : "+");
  if (digits.size() < width) digits.insert(0, width - digits.size(), ' ');
  return digits;
}

void expectSameI(std::string_view f) {
  SCOPED_TRACE("[" + std::string(f) + "]");
  long long general = -7;
  long long quick = -7;
  const RecStatus gs = detail::readI(f, general);
  EXPECT_EQ(convertI(f, quick), gs);
  if (gs == RecStatus::ok) {
    EXPECT_EQ(quick, general);
  }
}

void expectSameF(std::string_view f, int d) {
  SCOPED_TRACE("[" + std::string(f) + "] d=" + std::to_string(d));
  double general = -7.0;
  double quick = -7.0;
  const RecStatus gs = detail::readF(f, d, general);
  EXPECT_EQ(convertF(f, d, quick), gs);
  // Bit for bit: a zero keeps its sign, a last digit its rounding.
  if (gs == RecStatus::ok) {
    EXPECT_EQ(std::bit_cast<std::uint64_t>(quick), std::bit_cast<std::uint64_t>(general))
        << quick << " vs " << general;
  }
}

TEST(QuickRead, IntegerFieldsAgreeWithTheGeneralConversion) {
  const char* adversarial[] = {
      "",
      " ",
      "     5",
      "-5",
      "+5",
      " -12",
      "- 5",
      "5 ",
      "1 2",
      "+",
      "-",
      " +",
      "-0",
      "00012",
      "12\r",
      "\t5",
      "0x1",
      "**",
      "*****",
      "1.0",
      "1e3",
      "5-",
      "--5",
      "+-5",
      "\xc3\xa9",
      "12345678901234567",
      "123456789012345678",
      "-123456789012345678",
      "1234567890123456789",
      "9223372036854775807",
      "9223372036854775808",
      "99999999999999999999",
      // bytes next to the digits and blanks, a sign in every place, short
      // fields with every column used
      "/",
      ":",
      "1:",
      " /5",
      "\x1f",
      "\xb0",
      "\x80"
      "1",
      "\xa0"
      "5",
      "0",
      "9",
      "99999999",
      "-9999999",
      "+0000000",
      "       -",
      "-       ",
      "1      ",
      "      1-",
      " 1 ",
      "12345678",
      "123456789",
      "+12345678",
      // two columns, the common width of counts
      " 7",
      "07",
      "7 ",
      "  ",
      "9:",
      ":9",
      "/9",
      " /",
      "\t7",
      "\xb0"
      "7",
      "7\xb9",
  };
  for (const char* f : adversarial) expectSameI(f);
  for (std::string_view f : {std::string_view("\0", 1), std::string_view("1\0", 2),
                             std::string_view(" \0"
                                              "5",
                                              3)}) {
    expectSameI(f);
  }

  std::mt19937_64 g(11);
  for (int k = 0; k < 20000; ++k) {
    expectSameI(randomText(g, " 0123456789+-.*Ee\rx", 22));
    expectSameI(randomNumber(g, g() % 12));
    // Short fields near the plain ones: mostly blanks, digits and signs.
    std::string shortField = randomText(g, "   0123456789+-", 9);
    if (!shortField.empty() && g() % 8 == 0) {
      shortField[g() % shortField.size()] = static_cast<char>(g() % 256);
    }
    expectSameI(shortField);
  }
}

TEST(QuickRead, RealFieldsAgreeWithTheGeneralConversion) {
  const char* adversarial[] = {
      "",
      "     ",
      "-0.00",
      "0.00",
      "+0.0",
      "-0",
      "-.5",
      "12.",
      ".",
      "-",
      "+",
      "1.2.3",
      "1.5E3",
      "1.5e-3",
      "1.5D3",
      "1.0+5",
      "12E1",
      "1e400",
      "4.9e-324",
      "12.34\r",
      "  12 5",
      "12.5 ",
      "*********",
      "1.5x",
      "123456789012345",
      "1234567890123456",
      "9007199254740993",
      "0.1234567890123456789",
      "000000000000000000001.5",
      "99999999999999999999.99",
      "-123456789.012345",
      "0.000000000000000000001",
      "1234567890.12345678901",
  };
  for (const char* f : adversarial) {
    for (int d : {0, 2, 5}) expectSameF(f, d);
  }

  std::mt19937_64 g(12);
  for (int k = 0; k < 20000; ++k) {
    const int d = static_cast<int>(g() % 6);
    expectSameF(randomText(g, " 0123456789.+-eEdD*x", 24), d);
    expectSameF(randomNumber(g, g() % 16), d);
  }
}

// The differential tests above prove nothing if the quick path never
// answers: the plain fields of the files read most must be its own.
TEST(QuickRead, PlainFieldsTakeTheQuickPath) {
  const char* ints[] = {"  1234", " 5", "12", "-5", "  0", "", "   ", "12345678", "  -1234567"};
  for (const char* f : ints) {
    long long v = 0;
    EXPECT_TRUE(quickReadI(f, v)) << "[" << f << "]";
  }
  const char* reals[] = {"         2.35", "        -1.50", "      1234", "  0.00", "   .5"};
  for (const char* f : reals) {
    double v = 0.0;
    EXPECT_TRUE(quickReadF(f, 2, v)) << "[" << f << "]";
  }
}

// ---- plans against the layout walk -----------------------------------------

struct Targets {
  std::string a, b, c;
  int i = -1, j = -1, k = -1;
  double x = -1.0;
};

// Records of the shapes the scan reads, mutated at random: characters
// replaced by blanks, signs, digits, asterisks, exponents and CRs; the record
// cut short or run on past its fields.
std::string mutate(std::mt19937_64& g, std::string rec) {
  static constexpr std::string_view noise = " 0123456789+-.*EeD\rx/";
  const int n = static_cast<int>(g() % 4);
  for (int m = 0; m < n && !rec.empty(); ++m) rec[g() % rec.size()] = noise[g() % noise.size()];
  switch (g() % 4) {
    case 0:
      rec.resize(g() % (rec.size() + 1));
      break;
    case 1:
      rec += randomText(g, noise, 30);
      break;
    default:
      break;
  }
  return rec;
}

void expectSameTargets(const Targets& got, const Targets& want) {
  EXPECT_EQ(got.a, want.a);
  EXPECT_EQ(got.b, want.b);
  EXPECT_EQ(got.c, want.c);
  EXPECT_EQ(got.i, want.i);
  EXPECT_EQ(got.j, want.j);
  EXPECT_EQ(got.k, want.k);
  EXPECT_EQ(std::bit_cast<std::uint64_t>(got.x), std::bit_cast<std::uint64_t>(want.x));
}

TEST(ReadPlan, AgreesWithTheLayoutWalkOverRandomRecords) {
  struct Shape {
    const char* layout;
    std::string sample;
    std::size_t lenA, lenB;  // text targets shorter than, equal to or longer than their fields
    std::function<std::vector<Tgt>(Targets&)> tgts;
    std::function<RecStatus(const ReadPlan&, const Line&, Targets&)> typed;
  };
  const Shape shapes[] = {
      {"(I6,14X,A16,I2,1X,I2)",
       "  1234  10:17:00    A123 10123M004 1/ 8 4211123.45  1234567.89  +-   1.25", 16, 3,
       [](Targets& t) {
         return std::vector<Tgt>{t.i, t.a, t.j, t.k};
       },
       [](const ReadPlan& p, const Line& r, Targets& t) { return p.read(r, t.i, t.a, t.j, t.k); }},
      {"(5X,4X,2X,A16,2X,A3,I4,2X,A36,I6)",
       "   17   1  A123 10123M004    OUT  12  13 12 09 10 00 00  13 12 09 10 30 00    61", 16, 3,
       [](Targets& t) {
         return std::vector<Tgt>{t.a, t.b, t.i, t.c, t.j};
       },
       [](const ReadPlan& p, const Line& r, Targets& t) {
         return p.read(r, t.a, t.b, t.i, t.c, t.j);
       }},
      {"(22X,F13.2)", " BAD OBSERVATIONS    :        12.34 %", 16, 3,
       [](Targets& t) { return std::vector<Tgt>{t.x}; },
       [](const ReadPlan& p, const Line& r, Targets& t) { return p.read(r, t.x); }},
      {"(11X,A16,8X,A32)", " STATION:  A123 10123M004        A1233430.CZH", 16, 3,
       [](Targets& t) {
         return std::vector<Tgt>{t.a, t.c};
       },
       [](const ReadPlan& p, const Line& r, Targets& t) { return p.read(r, t.a, t.c); }},
      {"(I2,1X,I2,1X,I2,1X,I2,1X,I2,1X,I2)", "13 12 09 16 05 07", 16, 3,
       [](Targets& t) {
         return std::vector<Tgt>{t.i, t.j, t.k, t.x};
       },
       [](const ReadPlan& p, const Line& r, Targets& t) { return p.read(r, t.i, t.j, t.k, t.x); }},
      {"(A3,F8.3,E12.4,I10)", "ABC  12.345  1.2345E+03        42", 16, 2,
       [](Targets& t) {
         return std::vector<Tgt>{t.b, t.x, t.x, t.i};
       },
       [](const ReadPlan& p, const Line& r, Targets& t) { return p.read(r, t.b, t.x, t.x, t.i); }},
      {"(I12,I3,F6.0)", "123456789012-12 1234.", 16, 3,
       [](Targets& t) {
         return std::vector<Tgt>{t.i, t.x, t.j};
       },
       [](const ReadPlan& p, const Line& r, Targets& t) { return p.read(r, t.i, t.x, t.j); }},
      {"(2X,A,I3)", "  name of a file", 16, 3,
       [](Targets& t) {
         return std::vector<Tgt>{t.c, t.i};
       },
       [](const ReadPlan& p, const Line& r, Targets& t) { return p.read(r, t.c, t.i); }},
      {"(A8,1X,A2)", "abcdefgh ij", 5, 4,
       [](Targets& t) {
         return std::vector<Tgt>{t.a, t.b};
       },
       [](const ReadPlan& p, const Line& r, Targets& t) { return p.read(r, t.a, t.b); }},
  };
  std::mt19937_64 g(13);
  for (const Shape& s : shapes) {
    const ReadPlan plan(s.layout);
    for (int n = 0; n < 3000; ++n) {
      const std::string rec = n == 0 ? s.sample : mutate(g, s.sample);
      SCOPED_TRACE(std::string(s.layout) + " [" + rec + "]");
      Targets want, typed, viaTgts, viaGetRec;
      for (Targets* t : {&want, &typed, &viaTgts, &viaGetRec}) {
        t->a.assign(s.lenA, '?');
        t->b.assign(s.lenB, '?');
        t->c.assign(36, '?');
      }
      const RecStatus st = detail::getRecWalkV(rec, s.layout, s.tgts(want));
      EXPECT_EQ(s.typed(plan, Line(rec), typed), st);
      EXPECT_EQ(plan.readV(Line(rec), s.tgts(viaTgts)), st);
      EXPECT_EQ(getRecV(rec, s.layout, s.tgts(viaGetRec)), st);
      expectSameTargets(typed, want);
      expectSameTargets(viaTgts, want);
      expectSameTargets(viaGetRec, want);
    }
  }
}

// A record handed out as a view ends where its line ends; the columns after
// it read as blanks, as in the padded copy.
TEST(ReadPlan, ShortRecordReadsAsItsPaddedCopy) {
  const ReadPlan plan("(I6,14X,A16,I2,1X,I2)");
  const std::string full =
      "  1234  10:17:00    A123 10123M004 1/ 8 4211123.45  1234567.89  +-   1.25";
  for (std::size_t n = 0; n <= full.size(); ++n) {
    SCOPED_TRACE(n);
    const std::string cut = full.substr(0, n);
    std::string padded = cut;
    padded.resize(80, ' ');
    int e1 = -1, b1 = -1, o1 = -1, e2 = -1, b2 = -1, o2 = -1;
    std::string s1(16, '?'), s2(16, '?');
    EXPECT_EQ(plan.read(Line(cut), e1, s1, b1, o1),
              getRec(padded, "(I6,14X,A16,I2,1X,I2)", e2, s2, b2, o2));
    EXPECT_EQ(std::tie(e1, s1, b1, o1), std::tie(e2, s2, b2, o2));
  }
}

}  // namespace
}  // namespace textrec
