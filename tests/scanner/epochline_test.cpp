#include "scanner/epochline.h"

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
  EXPECT_TRUE(rec[1] == ' ' || (rec[1] >= '0' && rec[1] <= '9'));
}

TEST(QuickEpochLine, TakesThePlainLinesOfAStation) {
  struct Case {
    std::string line;
    bool taken;
    EpochCounts want;
  };
  auto with = [](std::size_t at, std::string_view text) {
    std::string s = sample;
    s.replace(at, text.size(), text);
    return s;
  };
  const Case cases[] = {
      {sample, true, {1234, 1, 8, true}},
      {with(0, "999999"), true, {999999, 1, 8, true}},
      {with(36, "12/34"), true, {1234, 12, 34, true}},
      {with(66, "  "), true, {1234, 1, 8, false}},
      {sample.substr(0, 41), true, {1234, 1, 8, false}},
      {sample.substr(0, 67), true, {1234, 1, 8, false}},
      {sample + "\r", true, {1234, 1, 8, true}},
      // Declined: the general reading decides.
      {sample.substr(0, 40), false, {}},
      {with(0, "      "), false, {}},
      {with(0, "  -123"), false, {}},
      {with(0, "  +123"), false, {}},
      {with(0, " 12 34"), false, {}},
      {with(36, " 1/-8"), false, {}},
      {with(36, "  / 8"), false, {}},
      {with(36, " *"), false, {}},
      {with(38, "|"), false, {}},
      {with(20, "B"), false, {}},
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
  static constexpr std::string_view noise = " 0123456789+-.*EeD\r\tx/A";
  std::mt19937_64 g(41);
  int taken = 0;
  for (int n = 0; n < 40000; ++n) {
    std::string rec = sample;
    const int edits = static_cast<int>(g() % 5);
    for (int m = 0; m < edits; ++m) {
      // Mostly the counted columns, where a fault would hide.
      const std::size_t at = g() % 2 == 0 ? g() % 42 : g() % rec.size();
      rec[at] = noise[g() % noise.size()];
    }
    if (g() % 4 == 0) rec.resize(g() % (rec.size() + 1));
    std::string name = sampleName;
    if (g() % 8 == 0) name[g() % 16] = noise[g() % noise.size()];
    EpochCounts unused;
    if (quickEpochLine(Line(rec), name, unused)) ++taken;
    expectAgreement(rec, name);
  }
  // The mutations keep many lines plain, so both ways were compared often.
  EXPECT_GT(taken, 5000);
}

}  // namespace
