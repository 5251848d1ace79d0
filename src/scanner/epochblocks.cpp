#include "scanner/epochblocks.h"

#include <cstdint>
#include <cstring>

#include "scanner/quicklines.h"
#include "textrec/blockmasks.h"

namespace scanner {

namespace {

#if defined(PTSCAN_BLOCK_MASKS)
// Everything quickEpochCounts checks, from the masks of the line's first 96
// bytes (the line and what follows it in the window): the line end at 41
// or 75 with none before it (a LF, or a CR and a LF, which the scan drops), the slash in column 39,
// the name in columns 21 to 36, columns 1 to 6 blanks and then digits, and the two counts in
// columns 37-38 and 40-41 a digit after a blank or a digit.
PTSCAN_AVX2 textrec::detail::LinesPassed passAvx2(const char* cur, const char* end,
                                                  std::string_view name, int max, EpochSums& sums) {
  namespace blocks = textrec::detail::blocks;
  textrec::detail::LinesPassed run{cur, 0};
  const __m128i want = _mm_loadu_si128(reinterpret_cast<const __m128i*>(name.data()));
  // Columns 1-6; columns 37 and 40 (a digit or a blank) and 38 and 41 (a
  // digit) in the second 32 bytes.
  constexpr std::uint32_t number = 0x3F;
  constexpr std::uint32_t tens = (1u << 4) | (1u << 7);
  constexpr std::uint32_t units = (1u << 5) | (1u << 8);
  // The line ends of the second 32 bytes up to column 42, and of the third up to 76.
  constexpr std::uint32_t shortEnd = 1u << (unsolvedEpochLen - 32);
  constexpr std::uint32_t shortSpan = (shortEnd << 1) - 1;
  constexpr std::uint32_t longEnd = 1u << (solvedEpochLen - 64);
  constexpr std::uint32_t longSpan = (longEnd << 1) - 1;
  const char* p = cur;
  const char* const last = end - 96;  // the last start with 96 bytes of window
  long long bad = 0;
  long long obs = 0;
  std::uint16_t plusMinus = 0;
  std::memcpy(&plusMinus, "+-", 2);
  for (int lines = 0; lines < max && p <= last; ++lines) {
    if (blocks::charBits(p, '\n') != 0) break;
    // The line's length, and the bytes up to the next line: a LF right
    // after its last column, or a CR and a LF.
    const std::uint32_t ends1 = blocks::charBits(p + 32, '\n');
    std::size_t len = 0;
    std::size_t step = 0;
    if ((ends1 & shortSpan) == shortEnd) {
      len = unsolvedEpochLen;
      step = len + 1;
    } else if (ends1 == 0) {
      const std::uint32_t ends2 = blocks::charBits(p + 64, '\n');
      if ((ends2 & longSpan) == longEnd) {
        len = solvedEpochLen;
        step = len + 1;
      } else if ((ends2 & (longSpan << 1 | 1)) == longEnd << 1 && p[solvedEpochLen] == '\r') {
        len = solvedEpochLen;
        step = len + 2;
      } else {
        break;
      }
    } else if ((ends1 & (shortSpan << 1 | 1)) == shortEnd << 1 && p[unsolvedEpochLen] == '\r') {
      len = unsolvedEpochLen;
      step = len + 2;
    } else {
      break;
    }
    const __m128i got = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p + 20));
    const std::uint32_t digits0 = blocks::digitBits(p);
    const std::uint32_t blanks0 = blocks::charBits(p, ' ') & number;
    const std::uint32_t digits1 = blocks::digitBits(p + 32);
    const std::uint32_t blanks1 = blocks::charBits(p + 32, ' ');
    // Every test at once: a bit left in wrong fails the line.
    const std::uint32_t wrong = (~(digits0 | blanks0) & number) | (blanks0 & (blanks0 + 1)) |
                                (~digits1 & units) | (~(digits1 | blanks1) & tens);
    if (wrong != 0 || p[38] != '/' || _mm_movemask_epi8(_mm_cmpeq_epi8(got, want)) != 0xFFFF) {
      break;
    }
    // Both counts from one look at columns 34 to 41: the low four bits of
    // a digit are its value, those of a blank zero, and one product adds
    // ten times each count's tens to its units, in the units' byte.
    std::uint64_t cols = 0;
    std::memcpy(&cols, p + 33, 8);
    const std::uint64_t sums10 = (cols & 0x0F0F000F0F000000ull) * (1 + (10 << 8));
    const auto nBad = static_cast<int>(sums10 >> 32 & 0xFF);
    const auto nObs = static_cast<int>(sums10 >> 56);
    std::uint16_t mark = 0;
    std::memcpy(&mark, p + 66, 2);
    const bool solved = len == solvedEpochLen && mark == plusMinus;
    bad += solved ? nBad : nObs;
    obs += nObs;
    sums.last = p;
    p += step;
    run.lines = lines + 1;
  }
  sums.bad += bad;
  sums.obs += obs;
  run.next = p;
  return run;
}
#endif

}  // namespace

textrec::detail::LinesPassed passEpochLines(const char* cur, const char* end, std::string_view name,
                                            int max, EpochSums& sums) {
#if defined(PTSCAN_BLOCK_MASKS)
  if (name.size() == 16 && textrec::detail::blockMasksAvailable()) {
    return passAvx2(cur, end, name, max, sums);
  }
#endif
  (void)end;
  (void)name;
  (void)max;
  (void)sums;
  return {cur, 0};
}

}  // namespace scanner
