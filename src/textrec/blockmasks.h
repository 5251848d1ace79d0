// The bytes of 32 at a time that are one character or a digit, with the
// AVX2 instructions: for the passes over runs of lines that go a block at a
// time (textrec/plainlines.h, scanner/epochblocks.h). Only
// a function compiled with PTSCAN_AVX2 may call these, and only where
// blockMasksAvailable() says the processor has the instructions.
#pragma once

#if defined(__x86_64__) && (defined(__GNUC__) || defined(__clang__))
#define PTSCAN_BLOCK_MASKS 1

#include <immintrin.h>

#include <cstdint>

#define PTSCAN_AVX2 __attribute__((target("avx2,popcnt")))

namespace textrec::detail::blocks {

// The 32 bytes at p.
PTSCAN_AVX2 inline __m256i load(const char* p) {
  return _mm256_loadu_si256(reinterpret_cast<const __m256i*>(p));
}

// All ones in each byte of v that is a digit: a digit less '0' is a byte of
// at most 9, any other character is more, as the subtraction wraps around.
PTSCAN_AVX2 inline __m256i digitBytes(__m256i v) {
  const __m256i d = _mm256_sub_epi8(v, _mm256_set1_epi8('0'));
  return _mm256_cmpeq_epi8(_mm256_min_epu8(d, _mm256_set1_epi8(9)), d);
}

// Bit i set where p[i] is c, for the 32 bytes at p.
PTSCAN_AVX2 inline std::uint32_t charBits(const char* p, char c) {
  return static_cast<std::uint32_t>(
      _mm256_movemask_epi8(_mm256_cmpeq_epi8(load(p), _mm256_set1_epi8(c))));
}

// The same for 64 bytes.
PTSCAN_AVX2 inline std::uint64_t charBits64(const char* p, char c) {
  return charBits(p, c) | std::uint64_t{charBits(p + 32, c)} << 32;
}

}  // namespace textrec::detail::blocks

#endif

namespace textrec::detail {
// Whether this processor has the instructions of the block passes.
bool blockMasksAvailable();
}  // namespace textrec::detail
