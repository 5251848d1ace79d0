#include "scanner/quicklines.h"

#include <gtest/gtest.h>

#include <random>
#include <string>
#include <string_view>

#include "textrec/fixtext.h"
#include "textrec/layout.h"

namespace {

using scanner::EpochCounts;
using scanner::quickEpochLine;
using textrec::Line;

const std::string sample =
    "  1234  10:17:00    A123 10123M004   1/ 8 4211124.09  1234563.86  +-   1.75";
const std::string sampleName = "A123 10123M004  ";

// Blanks, signs, digits, asterisks, exponents, slashes, CRs and tabs.
constexpr std::string_view noise = " 0123456789+-.*EeD\r\tx/A";

// The line with text put in from column at (counted from 0).
std::string with(std::string line, std::size_t at, std::string_view text) {
  line.replace(at, text.size(), text);
  return line;
}

// The line with up to four characters replaced by noise, half of them in the
// columns that hot names, where a fault would hide; now and then cut short.
template <class Hot>
std::string mutated(std::mt19937_64& g, std::string rec, Hot hot) {
  const int edits = static_cast<int>(g() % 5);
  for (int m = 0; m < edits; ++m) {
    const std::size_t at = g() % 2 == 0 ? hot() : g() % rec.size();
    rec[at] = noise[g() % noise.size()];
  }
  if (g() % 4 == 0) rec.resize(g() % (rec.size() + 1));
  return rec;
}

// What the reader takes from the line through the layout engine: the counts,
// the name, and whether the line reads at all.
struct Reference {
  bool reads = false;
  EpochCounts counts;
  std::string name = std::string(16, ' ');
};

Reference readByLayout(const std::string& rec) {
  Reference r;
  r.reads = textrec::getRec(rec, scanner::epochLayout, r.counts.nEpo, r.name, r.counts.nBad,
                            r.counts.nObs) == textrec::RecStatus::ok;
  r.counts.solved = Line(rec).colsEq(67, "+-");
  return r;
}

// Whenever the quick reading takes a line, the line is an epoch line of the
// named station, it reads through the layout, and to the same counts; the
// lines it declines go the general way, so declining is always allowed.
void expectAgreement(const std::string& rec, std::string_view name) {
  SCOPED_TRACE("[" + rec + "] name [" + std::string(name) + "]");
  EpochCounts quick{.nEpo = -7, .nBad = -7, .nObs = -7};
  if (!quickEpochLine(Line(rec), name, quick)) return;
  const Reference ref = readByLayout(rec);
  ASSERT_TRUE(ref.reads);
  EXPECT_EQ(Line(rec).col(39), '/');
  EXPECT_TRUE(textrec::eqPadded(ref.name, name));
  EXPECT_EQ(quick.nEpo, ref.counts.nEpo);
  EXPECT_EQ(quick.nBad, ref.counts.nBad);
  EXPECT_EQ(quick.nObs, ref.counts.nObs);
  EXPECT_EQ(quick.solved, ref.counts.solved);
  // No other rule of the scan looks at such a line: column 2 starts none of
  // the texts that mark lines, and column 38 no statistics line.
  EXPECT_EQ(std::string_view("#*SEBRN").find(rec[1]), std::string_view::npos);
}

TEST(QuickEpochLine, TakesThePlainLinesOfAStation) {
  struct Case {
    std::string line;
    bool taken;
    EpochCounts want;
  };
  const Case cases[] = {
      {sample, true, {1234, 1, 8, true}},
      {with(sample, 0, "999999"), true, {999999, 1, 8, true}},
      {with(sample, 36, "12/34"), true, {1234, 12, 34, true}},
      {with(sample, 66, "  "), true, {1234, 1, 8, false}},
      {sample.substr(0, 41), true, {1234, 1, 8, false}},
      {sample.substr(0, 67), true, {1234, 1, 8, false}},
      {sample + "\r", true, {1234, 1, 8, true}},
      {with(sample, 0, "      "), true, {0, 1, 8, true}},
      {with(sample, 0, "  -123"), true, {-123, 1, 8, true}},
      {with(sample, 0, "+12345"), true, {12345, 1, 8, true}},
      // Declined: the general reading decides.
      {sample.substr(0, 40), false, {}},
      {with(sample, 0, " 12 34"), false, {}},
      {with(sample, 0, "  12 -"), false, {}},
      {with(sample, 36, " 1/-8"), true, {1234, 1, -8, true}},
      {with(sample, 36, " 1/- "), false, {}},
      {with(sample, 36, "  / 8"), true, {1234, 0, 8, true}},
      {with(sample, 36, " *"), false, {}},
      {with(sample, 38, "|"), false, {}},
      {with(sample, 20, "B"), false, {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE("[" + c.line + "]");
    EpochCounts got;
    ASSERT_EQ(quickEpochLine(Line(c.line), sampleName, got), c.taken);
    expectAgreement(c.line, sampleName);
    if (!c.taken) continue;
    EXPECT_EQ(got.nEpo, c.want.nEpo);
    EXPECT_EQ(got.nBad, c.want.nBad);
    EXPECT_EQ(got.nObs, c.want.nObs);
    EXPECT_EQ(got.solved, c.want.solved);
  }
  EpochCounts got;
  EXPECT_FALSE(quickEpochLine(Line(sample), "A123 10123M004", got)) << "a name not of 16";
}

// Random lines around the sample: characters replaced by blanks, signs,
// digits, asterisks, exponents, slashes and CRs; the line cut short or run on.
TEST(QuickEpochLine, AgreesWithTheLayoutOnMutatedLines) {
  std::mt19937_64 g(41);
  int taken = 0;
  for (int n = 0; n < 40000; ++n) {
    const std::string rec = mutated(g, sample, [&] { return g() % 42; });
    std::string name = sampleName;
    if (g() % 8 == 0) name[g() % 16] = noise[g() % noise.size()];
    EpochCounts unused;
    if (quickEpochLine(Line(rec), name, unused)) ++taken;
    expectAgreement(rec, name);
  }
  // The mutations keep many lines plain, so both ways were compared often.
  EXPECT_GT(taken, 5000);
}

const std::string tableSample =
    "    1   1  A000 10000M001    OUT   1  13 12 09 20 08 30  13 12 09 21 53 00   209";

// Whenever the quick reading takes a table line, the layout reads it, to the
// same fields.
void expectTableAgreement(const std::string& rec) {
  SCOPED_TRACE("[" + rec + "]");
  scanner::TableFields quick;
  if (!scanner::quickTableLine(Line(rec), quick)) return;
  std::string name(16, '?'), type(3, '?'), window(36, '?');
  int satNr = -7, count = -7;
  ASSERT_EQ(textrec::getRec(rec, scanner::tableLayout, name, type, satNr, window, count),
            textrec::RecStatus::ok);
  EXPECT_EQ(quick.name, name);
  EXPECT_EQ(quick.type, type);
  EXPECT_EQ(quick.window, window);
  EXPECT_EQ(quick.satNr, satNr);
  EXPECT_EQ(quick.count, count);
}

TEST(QuickTableLine, TakesFullLinesWithPlainNumbers) {
  struct Case {
    std::string line;
    bool taken;
  };
  const Case cases[] = {
      {tableSample, true},
      {tableSample + "   and more", true},
      {with(tableSample, 32, "    "), true},
      {with(tableSample, 74, "  -209"), true},
      {with(tableSample, 11, "x"), true},  // texts are taken as they stand
      {tableSample.substr(0, 79), false},
      {with(tableSample, 32, " 1 2"), false},
      {with(tableSample, 74, "  2.09"), false},
      {with(tableSample, 74, "   20*"), false},
      {with(tableSample, 32, "   -"), false},
  };
  for (const Case& c : cases) {
    scanner::TableFields f;
    EXPECT_EQ(scanner::quickTableLine(Line(c.line), f), c.taken) << c.line;
    expectTableAgreement(c.line);
  }
  scanner::TableFields f;
  ASSERT_TRUE(scanner::quickTableLine(Line(tableSample), f));
  EXPECT_EQ(f.name, "A000 10000M001  ");
  EXPECT_EQ(f.type, "OUT");
  EXPECT_EQ(f.satNr, 1);
  EXPECT_EQ(f.window, "13 12 09 20 08 30  13 12 09 21 53 00");
  EXPECT_EQ(f.count, 209);
}

TEST(QuickTableLine, AgreesWithTheLayoutOnMutatedLines) {
  std::mt19937_64 g(43);
  int taken = 0;
  for (int n = 0; n < 40000; ++n) {
    // The number columns are the hot ones.
    std::string rec =
        mutated(g, tableSample, [&] { return g() % 2 == 0 ? 32 + g() % 4 : 74 + g() % 6; });
    if (g() % 8 == 0) rec += std::string(g() % 10, 'z');
    scanner::TableFields unused;
    if (scanner::quickTableLine(Line(rec), unused)) ++taken;
    expectTableAgreement(rec);
  }
  EXPECT_GT(taken, 5000);
}

}  // namespace
