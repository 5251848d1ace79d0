#include "scanner/epochblocks.h"

#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "scanner/quicklines.h"
#include "textrec/blockmasks.h"
#include "textrec/line.h"

namespace {

const std::string blockSolvedLine =
    "  1234  10:17:00    A123 10123M004   1/ 8 4211124.09  1234563.86  +-   1.75";
const std::string blockEpochName = "A123 10123M004  ";

// An epoch line of the station with random counts and epoch number, solved
// or not, now and then ended by a CR LF; unless clean, now and then with a character replaced in
// the columns that the checks look at, cut, run on or ended by a CR.
std::string blockEpochLine(std::mt19937_64& g, bool clean) {
  std::string line = g() % 3 == 0 ? blockSolvedLine.substr(0, 41) : blockSolvedLine;
  const std::string number = std::to_string(g() % 1000000);
  line.replace(6 - number.size(), number.size(), number);
  line.replace(0, 6 - number.size(), 6 - number.size(), ' ');
  const auto count = [&](std::size_t at) {
    const unsigned v = static_cast<unsigned>(g() % 100);
    line[at] = v >= 10 ? static_cast<char>('0' + v / 10) : ' ';
    line[at + 1] = static_cast<char>('0' + v % 10);
  };
  count(36);
  count(39);
  if (line.size() > 66 && g() % 4 == 0) line.replace(66, 2, "  ");
  // Ended by a CR LF: the scan drops the CR.
  if (g() % 6 == 0) line += '\r';
  if (clean) return line;
  static constexpr char odd[] = {' ', '0', '9', '+', '-', '*', '/', '\r', 'x', 'A', '\t'};
  static constexpr std::size_t hot[] = {0, 3, 5, 20, 27, 35, 36, 37, 38, 39, 40, 66, 67};
  for (int m = static_cast<int>(g() % 3); m > 0; --m) {
    line[hot[g() % std::size(hot)] % line.size()] = odd[g() % std::size(odd)];
  }
  if (g() % 12 == 0) line.resize(g() % (line.size() + 1));
  if (g() % 12 == 0) line += std::string(1 + g() % 40, ' ');
  if (!line.empty() && g() % 12 == 0) line.back() = '\r';
  return line;
}

struct MergedLines {
  std::vector<std::size_t> starts;  // of the lines taken, and of the line after them
  long long bad = 0;
  long long obs = 0;
};

// The lines from the start that the line by line scan merges: each, as the
// line source hands it out (no CR, at most 80 columns), is one that
// quickEpochCounts takes.
MergedLines mergedLines(const std::string& text) {
  MergedLines r;
  std::size_t b = 0;
  r.starts.push_back(b);
  for (;;) {
    const std::size_t e = text.find('\n', b);
    if (e == std::string::npos) break;
    std::size_t n = e - b;
    if (n > 0 && text[e - 1] == '\r' && n <= 80) --n;
    n = std::min<std::size_t>(n, 80);
    scanner::EpochCounts c;
    if (!scanner::quickEpochCounts(textrec::Line(text.data() + b, n), blockEpochName, c)) break;
    r.bad += c.solved ? c.nBad : c.nObs;
    r.obs += c.nObs;
    b = e + 1;
    r.starts.push_back(b);
  }
  return r;
}

// What the pass takes is a prefix of what the line by line scan merges,
// summed alike, at most max lines, and the last line it names is the last
// one it took. The bytes are a heap block of exactly their size, so that a
// build with the address checker catches a look past the window.
TEST(EpochBlocks, PassesAPrefixOfWhatTheScanMerges) {
  std::mt19937_64 g(91);
  long long passedInAll = 0;
  for (int round = 0; round < 4000; ++round) {
    SCOPED_TRACE(round);
    const bool clean = round % 4 == 0;
    std::string text;
    for (int k = 1 + static_cast<int>(g() % 40); k > 0; --k)
      text += blockEpochLine(g, clean) + '\n';
    if (g() % 3 == 0) text += " STATION:  " + blockEpochName;
    const MergedLines ref = mergedLines(text);
    const auto buf = std::make_unique<char[]>(text.size());
    std::memcpy(buf.get(), text.data(), text.size());
    const int max = g() % 4 == 0 ? static_cast<int>(g() % 6) : 1 << 20;
    scanner::EpochSums sums{.bad = 5, .obs = 7};
    const auto run =
        scanner::passEpochLines(buf.get(), buf.get() + text.size(), blockEpochName, max, sums);
    ASSERT_LE(run.lines, max);
    ASSERT_LT(static_cast<std::size_t>(run.lines), ref.starts.size());
    EXPECT_EQ(static_cast<std::size_t>(run.next - buf.get()), ref.starts[run.lines]);
    // The sums of the reference over the same lines.
    const MergedLines upTo = mergedLines(text.substr(0, ref.starts[run.lines]));
    EXPECT_EQ(sums.bad, 5 + upTo.bad);
    EXPECT_EQ(sums.obs, 7 + upTo.obs);
    if (run.lines > 0) {
      EXPECT_EQ(static_cast<std::size_t>(sums.last - buf.get()), ref.starts[run.lines - 1]);
    }
    passedInAll += run.lines;
    // A clean run is passed up to its last 96 bytes, where the pass stops
    // short of the window's end.
    if (clean && textrec::detail::blockMasksAvailable() && max == 1 << 20) {
      EXPECT_GT(ref.starts[run.lines] + 96 + 76, ref.starts.back());
    }
  }
  if (textrec::detail::blockMasksAvailable()) {
    EXPECT_GT(passedInAll, 10000) << "the blocks passed next to nothing";
  } else {
    EXPECT_EQ(passedInAll, 0);
  }
}

// The pass stops at once at another station's name, at a name not of 16
// characters, and at lines that, read on into the line after them, would
// look like an epoch line of the station of one of the two lengths.
TEST(EpochBlocks, StopsAtOnceWhereTheScanMergesNothing) {
  std::string run;
  for (int k = 0; k < 20; ++k) run += blockSolvedLine + '\n';
  // Columns 1-6 of a line of six, and then a line whose bytes stand where
  // an epoch line of 41 has its name, its counts and its line end.
  const std::string shortThenShifted =
      "     1\n" + std::string(13, 'x') + blockEpochName + " 1/ 8\n" + run;
  ASSERT_EQ(shortThenShifted.find('\n', 7), std::size_t{41});
  // A line of 70 (merged line by line, but of no length the pass takes),
  // and a line whose end stands where a solved line of 75 ends.
  const std::string seventyThenFour = blockSolvedLine.substr(0, 70) + "\nabcd\n" + run;
  struct Case {
    std::string text;
    std::string_view name;
  };
  const Case cases[] = {
      {run, "A123 10123M005  "},
      {run, "A123 10123M004"},
      {shortThenShifted, blockEpochName},
      {seventyThenFour, blockEpochName},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text.substr(0, 50));
    scanner::EpochSums sums;
    const auto got =
        scanner::passEpochLines(c.text.data(), c.text.data() + c.text.size(), c.name, 100, sums);
    EXPECT_EQ(got.lines, 0) << c.name;
    EXPECT_EQ(got.next, c.text.data());
    EXPECT_EQ(sums.bad, 0);
    EXPECT_EQ(sums.obs, 0);
  }
}

// Long runs of the largest counts: the sums of many lines come out whole,
// solved lines adding their bad observations and the others all theirs.
TEST(EpochBlocks, LongRunsOfLargeCountsAddUp) {
  if (!textrec::detail::blockMasksAvailable()) {
    GTEST_SKIP() << "this processor passes no lines in blocks; the scan merges them one by one";
  }
  std::string solved = blockSolvedLine;
  solved.replace(36, 5, "99/98");
  const std::string unsolved = solved.substr(0, 41);
  std::string text;
  for (int k = 0; k < 600; ++k) text += (k % 5 == 4 ? unsolved : solved) + '\n';
  scanner::EpochSums sums;
  const auto run = scanner::passEpochLines(text.data(), text.data() + text.size(), blockEpochName,
                                           1 << 20, sums);
  // The pass stops short of the last 96 bytes.
  ASSERT_GT(run.lines, 590);
  const long long nSolved = run.lines - run.lines / 5;
  EXPECT_EQ(sums.obs, 98LL * run.lines);
  EXPECT_EQ(sums.bad, 99LL * nSolved + 98LL * (run.lines - nSolved));
}

}  // namespace
