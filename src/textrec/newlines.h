// The line ends among the next bytes of a read buffer, found for a whole
// block at once: a scan then splits each line off with a bit count instead
// of a search that starts anew at every line.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace textrec::detail {

inline constexpr std::size_t newlineBlock = 64;

// Bit k is set when p[k] is a line feed, for k below n (at most 64); no byte
// at or past p + n is read.
inline std::uint64_t newlineMask(const char* p, std::size_t n) {
#if defined(__SSE2__)
  if (n == newlineBlock) {
    const __m128i lf = _mm_set1_epi8('\n');
    std::uint64_t m = 0;
    for (std::size_t k = 0; k < newlineBlock; k += 16) {
      const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p + k));
      const auto bits = static_cast<std::uint32_t>(_mm_movemask_epi8(_mm_cmpeq_epi8(v, lf)));
      m |= static_cast<std::uint64_t>(bits & 0xFFFFu) << k;
    }
    return m;
  }
#endif
  std::uint64_t m = 0;
  for (std::size_t k = 0; k < n; ++k) {
    m |= static_cast<std::uint64_t>(p[k] == '\n') << k;
  }
  return m;
}

// Whether none of the n bytes at p is a line feed; n is at least 16.
template <std::size_t n>
inline bool noLineFeed(const char* p) {
  static_assert(n >= 16);
#if defined(__SSE2__)
  const __m128i lf = _mm_set1_epi8('\n');
  __m128i any = _mm_setzero_si128();
  for (std::size_t k = 0; k + 16 < n; k += 16) {
    any = _mm_or_si128(
        any, _mm_cmpeq_epi8(_mm_loadu_si128(reinterpret_cast<const __m128i*>(p + k)), lf));
  }
  // The last 16 bytes, overlapping the ones before where n is no multiple.
  any = _mm_or_si128(
      any, _mm_cmpeq_epi8(_mm_loadu_si128(reinterpret_cast<const __m128i*>(p + n - 16)), lf));
  return _mm_movemask_epi8(any) == 0;
#else
  return std::memchr(p, '\n', n) == nullptr;
#endif
}

}  // namespace textrec::detail
