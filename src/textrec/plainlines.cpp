#include "textrec/plainlines.h"

#include <algorithm>
#include <array>
#include <bit>
#include <cstdint>
#include <string_view>

#include "textrec/blockmasks.h"

namespace textrec::detail {

namespace {

// A blank, a line feed or a digit: one look in a table, as each line of a
// stride asks.
constexpr auto plainBytes = [] {
  std::array<bool, 256> t{};
  for (const char c : std::string_view(" \n0123456789")) t[static_cast<unsigned char>(c)] = true;
  return t;
}();

bool plainByte(char c) {
  return plainBytes[static_cast<unsigned char>(c)];
}

#if defined(PTSCAN_BLOCK_MASKS)
// Lines of one length passed before the stride is taken up again from the
// line where it stopped; a shorter run goes on in blocks.
constexpr int stridesWorthIt = 8;

// Bit i set where p[i] is a blank, a digit or a line feed, for the 32 bytes
// at p: the three tests joined before the bits are taken.
PTSCAN_AVX2 inline std::uint32_t plainBits(const char* p) {
  const __m256i v = blocks::load(p);
  const __m256i digit = blocks::digitBytes(v);
  const __m256i blank = _mm256_cmpeq_epi8(v, _mm256_set1_epi8(' '));
  const __m256i lf = _mm256_cmpeq_epi8(v, _mm256_set1_epi8('\n'));
  return static_cast<std::uint32_t>(
      _mm256_movemask_epi8(_mm256_or_si256(_mm256_or_si256(digit, blank), lf)));
}

// 64 bytes at a time: the line ends of a block, and the bytes col columns
// after each of them, which stand in column col of the line that the line
// end starts. A block passes whole when all of those bytes are blanks or
// digits, or line feeds: a line feed there ends a line of fewer than col
// columns. A line shorter than col may also show a byte of the line after
// it there, which can only stop the pass too early, never pass a line that
// fails.
PTSCAN_AVX2 LinesPassed passBlocks(const char* cur, const char* end, std::size_t col, int max) {
  LinesPassed run{cur, 0};
  for (const char* q = cur; end - q >= static_cast<std::ptrdiff_t>(64 + col); q += 64) {
    const std::uint64_t ends = blocks::charBits64(q, '\n');
    const char* c = q + col;
    const std::uint64_t plain = plainBits(c) | std::uint64_t{plainBits(c + 32)} << 32;
    if ((ends & ~plain) != 0) break;
    const int n = static_cast<int>(_mm_popcnt_u64(ends));
    if (n > max - run.lines) break;
    if (n == 0) continue;
    run.lines += n;
    run.next = q + 64 - std::countl_zero(ends);
  }
  return run;
}

// The index of each of 32 bytes from the given one on.
PTSCAN_AVX2 inline __m256i byteIndex(char from) {
  return _mm256_add_epi8(
      _mm256_setr_epi8(0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16, 17, 18, 19, 20, 21,
                       22, 23, 24, 25, 26, 27, 28, 29, 30, 31),
      _mm256_set1_epi8(from));
}

// A listing writes its lines by one layout, and most are as long as the
// first: from line end to line end by that length, each line checked for
// its line end where the length puts it, for no line feed before it (one
// vector test over its first 64 bytes, the bytes from its line end on
// masked off) and for its byte in the column. That is a third of the work
// of the blocks, which classify all 64 bytes for the one or two lines that
// start in them. Only lines of up to 64 bytes with their line end, and
// longer than col; any other line stops it.
PTSCAN_AVX2 LinesPassed passStride(const char* cur, const char* end, std::size_t col, int max) {
  LinesPassed run{cur, 0};
  if (max <= 0 || end - cur < 64) return run;
  const std::uint64_t first = blocks::charBits64(cur, '\n');
  if (first == 0) return run;
  const auto length = static_cast<std::size_t>(std::countr_zero(first)) + 1;
  if (length <= col) return run;
  const __m256i lf = _mm256_set1_epi8('\n');
  const __m256i lastIndex = _mm256_set1_epi8(static_cast<char>(length - 1));
  const __m256i before0 = _mm256_cmpgt_epi8(lastIndex, byteIndex(0));
  const __m256i before1 = _mm256_cmpgt_epi8(lastIndex, byteIndex(32));
  // The lines whose first 64 bytes lie before end, at most max of them.
  const std::size_t fit = static_cast<std::size_t>(end - cur - 64) / length + 1;
  const int most = static_cast<int>(std::min(fit, static_cast<std::size_t>(max)));
  const char* q = cur;
  int n = 0;
  for (; n < most; ++n, q += length) {
    const __m256i early =
        _mm256_or_si256(_mm256_and_si256(_mm256_cmpeq_epi8(blocks::load(q), lf), before0),
                        _mm256_and_si256(_mm256_cmpeq_epi8(blocks::load(q + 32), lf), before1));
    if (!_mm256_testz_si256(early, early) || q[length - 1] != '\n' || !plainByte(q[col - 1])) {
      break;
    }
  }
  return {q, n};
}

// Runs of lines of one length by strides, as long as they are long runs;
// the rest by blocks.
PTSCAN_AVX2 LinesPassed passAvx2(const char* cur, const char* end, std::size_t col, int max) {
  LinesPassed run{cur, 0};
  for (;;) {
    const LinesPassed stride = passStride(run.next, end, col, max - run.lines);
    run.lines += stride.lines;
    run.next = stride.next;
    if (stride.lines < stridesWorthIt) break;
  }
  // The blocks do not look at the column of their first line.
  if (run.lines > 0 &&
      (end - run.next < static_cast<std::ptrdiff_t>(col) || !plainByte(run.next[col - 1]))) {
    return run;
  }
  const LinesPassed blocks = passBlocks(run.next, end, col, max - run.lines);
  return {blocks.next, run.lines + blocks.lines};
}
#endif

}  // namespace

bool blockMasksAvailable() {
#if defined(PTSCAN_BLOCK_MASKS)
  static const bool have = __builtin_cpu_supports("avx2") && __builtin_cpu_supports("popcnt");
  return have;
#else
  return false;
#endif
}

LinesPassed passPlainLines(const char* cur, const char* end, std::size_t col, int max) {
  // The first line shows no line end before it: its column is looked at
  // here (a line shorter than col may stop the pass, as in the blocks).
  if (col == 0 || static_cast<std::size_t>(end - cur) < col || !plainByte(cur[col - 1])) {
    return {cur, 0};
  }
#if defined(PTSCAN_BLOCK_MASKS)
  if (blockMasksAvailable()) return passAvx2(cur, end, col, max);
#endif
  (void)max;
  return {cur, 0};
}

}  // namespace textrec::detail
