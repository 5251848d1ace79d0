#include "scanner/epochblocks.h"

#include <cstdint>
#include <cstring>

#include "scanner/quicklines.h"
#include "textrec/blockmasks.h"

namespace scanner {

namespace {

#if defined(PTSCAN_BLOCK_MASKS)
// The classes of the first 64 bytes of an epoch line of the station: the
// bytes that must stand as they are (the name in columns 21 to 36 and the
// slash in 39), the digits (columns 38 and 41), and the digits or blanks
// (columns 1 to 6, 37 and 40); nothing is asked of the other bytes here.
struct EpochTemplate {
  alignas(32) char want[64] = {};
  alignas(32) char exact[64] = {};
  alignas(32) char digit[64] = {};
  alignas(32) char number[64] = {};
  explicit EpochTemplate(std::string_view name) {
    std::memcpy(want + 20, name.data(), 16);
    want[38] = '/';
    for (int k = 20; k < 36; ++k) exact[k] = -1;
    exact[38] = -1;
    digit[37] = digit[40] = -1;
    for (int k = 0; k < 6; ++k) number[k] = -1;
    number[36] = number[39] = -1;
  }
};

// Everything quickEpochCounts checks, from the first 96 bytes of the line
// (the line and what follows it in the window): the line end at 41 or 75
// with none before it (a LF, or a CR and a LF, which the scan drops); the
// classes of EpochTemplate, all tested in the vectors and taken as one
// word of bits; and the blanks of columns 1 to 6 before their digits.
PTSCAN_AVX2 textrec::detail::LinesPassed passAvx2(const char* cur, const char* end,
                                                  std::string_view name, int max, EpochSums& sums) {
  namespace blocks = textrec::detail::blocks;
  textrec::detail::LinesPassed run{cur, 0};
  // Made anew only for another station: a station's epochs come in runs.
  static EpochTemplate t{std::string_view("                ")};
  if (std::memcmp(t.want + 20, name.data(), 16) != 0) t = EpochTemplate(name);
  const __m256i lf = _mm256_set1_epi8('\n');
  const __m256i blank = _mm256_set1_epi8(' ');
  const __m256i want0 = blocks::load(t.want);
  const __m256i want1 = blocks::load(t.want + 32);
  const __m256i exact0 = blocks::load(t.exact);
  const __m256i exact1 = blocks::load(t.exact + 32);
  const __m256i digit1 = blocks::load(t.digit + 32);
  const __m256i number0 = blocks::load(t.number);
  const __m256i number1 = blocks::load(t.number + 32);
  const __m256i ones = _mm256_set1_epi8(-1);
  const __m256i free0 = _mm256_andnot_si256(_mm256_or_si256(exact0, number0), ones);
  const __m256i free1 =
      _mm256_andnot_si256(_mm256_or_si256(_mm256_or_si256(exact1, digit1), number1), ones);
  // The line ends of the second 32 bytes up to column 42, and of the third up to 76.
  constexpr std::uint32_t shortEnd = 1u << (unsolvedEpochLen - 32);
  constexpr std::uint32_t shortSpan = (shortEnd << 1) - 1;
  constexpr std::uint32_t longEnd = 1u << (solvedEpochLen - 64);
  constexpr std::uint32_t longSpan = (longEnd << 1) - 1;
  // The counts' digits in the word of columns 34 to 41: the tens and units
  // of the bad ones in its bytes 3 and 4, of the observations in 6 and 7.
  constexpr std::uint64_t badDigits = 0x0000000F0F000000ull;
  constexpr std::uint64_t obsDigits = 0x0F0F000000000000ull;
  // The digits are added up byte by byte, each byte a sum of digits of at
  // most 9: 28 lines fill a byte up to 252 at most, and then the sums are
  // taken out.
  constexpr int linesPerSum = 28;
  std::uint64_t badSum = 0;
  std::uint64_t obsSum = 0;
  int inSum = 0;
  long long bad = 0;
  long long obs = 0;
  auto takeOut = [&] {
    bad += 10 * static_cast<long long>(badSum >> 24 & 0xFF) +
           static_cast<long long>(badSum >> 32 & 0xFF);
    obs += 10 * static_cast<long long>(obsSum >> 48 & 0xFF) + static_cast<long long>(obsSum >> 56);
    badSum = obsSum = 0;
    inSum = 0;
  };
  std::uint16_t plusMinus = 0;
  std::memcpy(&plusMinus, "+-", 2);
  const char* p = cur;
  const char* lastLine = nullptr;
  const char* const last = end - 96;  // the last start with 96 bytes of window
  for (int lines = 0; lines < max && p <= last; ++lines) {
    const __m256i a = blocks::load(p);
    const __m256i b = blocks::load(p + 32);
    if (_mm256_movemask_epi8(_mm256_cmpeq_epi8(a, lf)) != 0) break;
    // The line's length, and the bytes up to the next line: a LF right
    // after its last column, or a CR and a LF.
    const auto ends1 = static_cast<std::uint32_t>(_mm256_movemask_epi8(_mm256_cmpeq_epi8(b, lf)));
    std::size_t step = 0;
    bool solvedLength = false;
    if ((ends1 & shortSpan) == shortEnd) {
      step = unsolvedEpochLen + 1;
    } else if (ends1 == 0) {
      const std::uint32_t ends2 = blocks::charBits(p + 64, '\n');
      if ((ends2 & longSpan) == longEnd) {
        step = solvedEpochLen + 1;
      } else if ((ends2 & (longSpan << 1 | 1)) == longEnd << 1 && p[solvedEpochLen] == '\r') {
        step = solvedEpochLen + 2;
      } else {
        break;
      }
      solvedLength = true;
    } else if ((ends1 & (shortSpan << 1 | 1)) == shortEnd << 1 && p[unsolvedEpochLen] == '\r') {
      step = unsolvedEpochLen + 2;
    } else {
      break;
    }
    const __m256i da = blocks::digitBytes(a);
    const __m256i db = blocks::digitBytes(b);
    const __m256i ba = _mm256_cmpeq_epi8(a, blank);
    const __m256i bb = _mm256_cmpeq_epi8(b, blank);
    const __m256i okA =
        _mm256_or_si256(_mm256_or_si256(_mm256_and_si256(_mm256_cmpeq_epi8(a, want0), exact0),
                                        _mm256_and_si256(_mm256_or_si256(da, ba), number0)),
                        free0);
    const __m256i okB =
        _mm256_or_si256(_mm256_or_si256(_mm256_and_si256(_mm256_cmpeq_epi8(b, want1), exact1),
                                        _mm256_and_si256(db, digit1)),
                        _mm256_or_si256(_mm256_and_si256(_mm256_or_si256(db, bb), number1), free1));
    if (_mm256_movemask_epi8(_mm256_and_si256(okA, okB)) != -1) break;
    // Columns 1 to 6: blanks, then digits.
    const auto lead = static_cast<std::uint32_t>(_mm256_movemask_epi8(ba)) & 0x3Fu;
    if ((lead & (lead + 1)) != 0) break;
    std::uint64_t cols = 0;
    std::memcpy(&cols, p + 33, 8);
    std::uint16_t mark = 0;
    std::memcpy(&mark, p + 66, 2);
    // An epoch without a solution has all its observations bad.
    const bool solved = solvedLength && mark == plusMinus;
    badSum += solved ? cols & badDigits : (cols & obsDigits) >> 24;
    obsSum += cols & obsDigits;
    if (++inSum == linesPerSum) takeOut();
    lastLine = p;
    p += step;
    run.lines = lines + 1;
  }
  takeOut();
  sums.bad += bad;
  sums.obs += obs;
  if (lastLine != nullptr) sums.last = lastLine;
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
