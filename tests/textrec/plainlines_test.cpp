#include "textrec/plainlines.h"

#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <random>
#include <string>

#include "textrec/blockmasks.h"

namespace {

// Lines as a static solution's residuals are, mostly of one length, now
// and then empty or far longer than a block; unless clean, also now and
// then a line that fails (a mark, a letter, a CR or a tab in the column
// looked at), one shorter than the column (which may stop the pass too, as
// its column shows a byte of another line), or two lines where the others
// have one (whose line ends a pass by the length must both see).
std::string plainishLines(std::mt19937_64& g, int nLines, int failEvery, bool clean = false) {
  std::string bytes;
  for (int k = 0; k < nLines; ++k) {
    std::string line = "    17  00:08:00   29  L3     -0.6322   23.0  142.8   ";
    line[1] = g() % 3 == 0 ? static_cast<char>('0' + g() % 10) : ' ';
    if (g() % 50 == 0) line = std::string(200 + g() % 100, ' ');
    if (g() % 30 == 0) line.clear();
    if (clean) {
      bytes += line + '\n';
      continue;
    }
    if (!line.empty() && g() % 7 == 0) line.resize(g() % line.size());
    if (g() % 40 == 0) line = std::string(1, static_cast<char>('#' + g() % 40));
    if (failEvery > 0 && g() % static_cast<unsigned>(failEvery) == 0 && line.size() >= 2) {
      static constexpr char odd[] = {'#', '*', 'S', 'x', '\r', '\t', '/', ':', '\0', '\xff'};
      line[1] = odd[g() % sizeof odd];
    }
    if (!line.empty() && g() % 10 == 0) line.back() = '\r';
    // Two lines as long as one: the second may fail in the column.
    if (line.size() > 20 && g() % 60 == 0) {
      const std::size_t cut = 3 + g() % (line.size() - 6);
      line[cut] = '\n';
      line[cut + 2] = g() % 2 == 0 ? 'S' : ' ';
    }
    bytes += line;
    bytes += '\n';
  }
  return bytes;
}

bool plainAt(const std::string& line, std::size_t col) {
  if (line.size() < col) return true;
  const char c = line[col - 1];
  return c == ' ' || (c >= '0' && c <= '9');
}

// Whatever the pass hands back is a line start at or after cur, no more than
// max lines on, and every line it passed holds a blank or a digit in the
// column or is shorter. The buffer is a heap block of exactly its size, so
// that a build with the address checker catches a read past its end.
TEST(PlainLines, PassesOnlyLinesPlainInTheColumn) {
  std::mt19937_64 g(77);
  long long passedInAll = 0;
  for (int round = 0; round < 3000; ++round) {
    SCOPED_TRACE(round);
    const std::string text =
        plainishLines(g, 1 + static_cast<int>(g() % 120), static_cast<int>(g() % 4) * 40);
    const std::size_t n = text.size();
    const auto buf = std::make_unique<char[]>(n);
    std::memcpy(buf.get(), text.data(), n);
    // A start at a line start, and an end anywhere after it.
    std::size_t start = 0;
    for (int skip = static_cast<int>(g() % 5); skip > 0; --skip) {
      const std::size_t e = text.find('\n', start);
      if (e + 1 >= n) break;
      start = e + 1;
    }
    const std::size_t end = start + g() % (n - start + 1);
    const std::size_t col = 1 + g() % 3;
    const int max = g() % 4 == 0 ? static_cast<int>(g() % 8) : 1 << 20;
    const auto run = textrec::detail::passPlainLines(buf.get() + start, buf.get() + end, col, max);
    ASSERT_GE(run.next, buf.get() + start);
    ASSERT_LE(run.next, buf.get() + end);
    ASSERT_LE(run.lines, max);
    const auto next = static_cast<std::size_t>(run.next - buf.get());
    if (run.lines == 0) {
      EXPECT_EQ(next, start);
      continue;
    }
    // Whole lines, each passed line plain in the column.
    ASSERT_EQ(text[next - 1], '\n');
    int lines = 0;
    for (std::size_t b = start; b < next;) {
      const std::size_t e = text.find('\n', b);
      EXPECT_TRUE(plainAt(text.substr(b, e - b), col)) << "line at byte " << b;
      ++lines;
      b = e + 1;
    }
    EXPECT_EQ(run.lines, lines);
    passedInAll += run.lines;
  }
  if (textrec::detail::blockMasksAvailable()) {
    EXPECT_GT(passedInAll, 10000) << "the blocks passed next to nothing";
  }
}

// Where the processor has the block instructions, a long run of plain lines
// is passed up to the last whole block that ends early enough, and a failing
// line stops it in the block before its own.
TEST(PlainLines, PassesLongRunsInBlocks) {
  if (!textrec::detail::blockMasksAvailable()) {
    GTEST_SKIP() << "this processor passes no lines in blocks; the scan reads them one by one";
  }
  std::mt19937_64 g(78);
  const std::string plain = plainishLines(g, 2000, 0, true);
  for (const std::size_t failAt : {std::string::npos, std::size_t{0}, std::size_t{70000}}) {
    std::string text = plain;
    if (failAt != std::string::npos) {
      const std::size_t lineStart = text.rfind('\n', failAt) + 1;
      text.insert(lineStart, " S FAILING LINE\n");
    }
    const auto run =
        textrec::detail::passPlainLines(text.data(), text.data() + text.size(), 2, 1 << 20);
    const auto next = static_cast<std::size_t>(run.next - text.data());
    if (failAt == std::string::npos) {
      // Only the last block and a bit are left to the scan.
      EXPECT_GT(next + 64 + 2 + 64, text.size());
    } else {
      const std::size_t failing = text.find(" S FAILING");
      EXPECT_LE(next, failing);
      EXPECT_GT(next + 64 + 64, failing);
    }
  }
}

}  // namespace
