#include "textrec/plainlines.h"

#include <bit>
#include <cstdint>

#if defined(__x86_64__) && (defined(__GNUC__) || defined(__clang__))
#include <immintrin.h>
#define PTSCAN_PLAIN_AVX2 1
#endif

namespace textrec::detail {

namespace {

bool plainByte(char c) {
  return c == ' ' || c == '\n' || (c >= '0' && c <= '9');
}

#if defined(PTSCAN_PLAIN_AVX2)
#define PTSCAN_AVX2 __attribute__((target("avx2,popcnt")))

// Bit i set where p[i] is a line feed, for the 64 bytes at p.
PTSCAN_AVX2 std::uint64_t lineEnds64(const char* p) {
  const __m256i lf = _mm256_set1_epi8('\n');
  const auto half = [&](const char* h) PTSCAN_AVX2 {
    const __m256i v = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(h));
    return static_cast<std::uint32_t>(_mm256_movemask_epi8(_mm256_cmpeq_epi8(v, lf)));
  };
  return half(p) | std::uint64_t{half(p + 32)} << 32;
}

// Bit i set where p[i] is a blank, a digit or a line feed, for the 64
// bytes at p.
PTSCAN_AVX2 std::uint64_t plain64(const char* p) {
  const __m256i lf = _mm256_set1_epi8('\n');
  const __m256i blank = _mm256_set1_epi8(' ');
  const __m256i zero = _mm256_set1_epi8('0');
  const __m256i nine = _mm256_set1_epi8(9);
  const auto half = [&](const char* h) PTSCAN_AVX2 {
    const __m256i v = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(h));
    // A digit less '0' is a byte of at most 9; the subtraction wraps
    // every other byte above it.
    const __m256i d = _mm256_sub_epi8(v, zero);
    const __m256i digit = _mm256_cmpeq_epi8(_mm256_min_epu8(d, nine), d);
    const __m256i other = _mm256_or_si256(_mm256_cmpeq_epi8(v, blank), _mm256_cmpeq_epi8(v, lf));
    return static_cast<std::uint32_t>(_mm256_movemask_epi8(_mm256_or_si256(digit, other)));
  };
  return half(p) | std::uint64_t{half(p + 32)} << 32;
}

// 64 bytes at a time: the line ends of a block, and the bytes col columns
// after each of them, which stand in column col of the line that the line
// end starts. A block passes whole when all of those bytes are blanks or
// digits, or line feeds: a line feed there ends a line of fewer than col
// columns. A line shorter than col may also show a byte of the line after
// it there, which can only stop the pass too early, never pass a line that
// fails.
PTSCAN_AVX2 PlainRun passAvx2(const char* cur, const char* end, std::size_t col, int max) {
  PlainRun run{cur, 0};
  for (const char* q = cur; end - q >= static_cast<std::ptrdiff_t>(64 + col); q += 64) {
    const std::uint64_t ends = lineEnds64(q);
    if ((ends & ~plain64(q + col)) != 0) break;
    const int n = static_cast<int>(_mm_popcnt_u64(ends));
    if (n > max - run.lines) break;
    if (n == 0) continue;
    run.lines += n;
    run.next = q + 64 - std::countl_zero(ends);
  }
  return run;
}

bool haveAvx2() {
  static const bool have = __builtin_cpu_supports("avx2") && __builtin_cpu_supports("popcnt");
  return have;
}
#endif

}  // namespace

PlainRun passPlainLines(const char* cur, const char* end, std::size_t col, int max) {
  // The first line shows no line end before it: its column is looked at
  // here (a line shorter than col may stop the pass, as in the blocks).
  if (col == 0 || static_cast<std::size_t>(end - cur) < col || !plainByte(cur[col - 1])) {
    return {cur, 0};
  }
#if defined(PTSCAN_PLAIN_AVX2)
  if (haveAvx2()) return passAvx2(cur, end, col, max);
#endif
  (void)max;
  return {cur, 0};
}

bool plainLinesInBlocks() {
#if defined(PTSCAN_PLAIN_AVX2)
  return haveAvx2();
#else
  return false;
#endif
}

}  // namespace textrec::detail
