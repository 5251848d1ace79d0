// Quick conversions of the plain fields that fill most records: an integer
// of digits right-justified in its columns, a real of digits and a decimal
// point. Each either gives exactly what the general conversion of
// edit_read.h gives, or declines, and the caller then uses the general one;
// anything unusual (inner or trailing blanks, exponents, many digits, a
// signed zero, odd characters) is declined.
#pragma once

#include <cstddef>
#include <string_view>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "textrec/edit_read.h"
#include "textrec/values.h"

namespace textrec::detail {

#if defined(__SSE2__)
// The bytes of the sixteen at p that are digits, bit i for p[i]: a digit
// less '0' is a byte of at most 9, any other character is more, as the
// subtraction wraps around.
inline unsigned digitBits16(const char* p) {
  const __m128i v =
      _mm_sub_epi8(_mm_loadu_si128(reinterpret_cast<const __m128i*>(p)), _mm_set1_epi8('0'));
  return static_cast<unsigned>(
      _mm_movemask_epi8(_mm_cmpeq_epi8(_mm_min_epu8(v, _mm_set1_epi8(9)), v)));
}
// The same for the blanks.
inline unsigned blankBits16(const char* p) {
  const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p));
  return static_cast<unsigned>(_mm_movemask_epi8(_mm_cmpeq_epi8(v, _mm_set1_epi8(' '))));
}
#endif

// Powers of ten that a double holds exactly.
inline constexpr double exactPow10[] = {1e0,  1e1,  1e2,  1e3,  1e4,  1e5,  1e6,  1e7,
                                        1e8,  1e9,  1e10, 1e11, 1e12, 1e13, 1e14, 1e15,
                                        1e16, 1e17, 1e18, 1e19, 1e20, 1e21, 1e22};

// An I field of blanks, an optional sign and at most 18 digits up to its end.
// Inline, as the plans of the layout engine call it for most fields they read.
inline bool quickReadI(std::string_view field, long long& out) {
  const std::size_t n = field.size();
  if (n > 18) return false;  // 18 digits cannot overflow
  if (n == 2) {
    // Two columns, as counts are often written: a digit after a blank or a
    // digit, told apart without a branch, since the two come mixed.
    const unsigned d0 = static_cast<unsigned char>(field[0]) - static_cast<unsigned>('0');
    const unsigned d1 = static_cast<unsigned char>(field[1]) - static_cast<unsigned>('0');
    // Bits and a product, not choices: a compiler turns a choice into a
    // branch, which the mixed forms would often send the wrong way.
    const unsigned tens = static_cast<unsigned>(d0 <= 9);
    const unsigned blank = static_cast<unsigned>(field[0] == ' ');
    const unsigned units = static_cast<unsigned>(d1 <= 9);
    if ((units & (tens | blank)) != 0) {
      out = static_cast<long long>(d1 + d0 * 10 * tens);
      return true;
    }
  }
  std::size_t k = 0;
  while (k < n && field[k] == ' ') ++k;
  if (k == n) {
    out = 0;
    return true;
  }
  bool neg = false;
  if (field[k] == '+' || field[k] == '-') {
    neg = field[k] == '-';
    if (++k == n) return false;
  }
  long long v = 0;
  for (; k < n; ++k) {
    const unsigned digit = static_cast<unsigned char>(field[k]) - static_cast<unsigned>('0');
    if (digit > 9) return false;
    v = v * 10 + static_cast<long long>(digit);
  }
  out = neg ? -v : v;
  return true;
}

// An F or E field of blanks, an optional sign and at most 15 digits with at
// most one decimal point, up to its end; a zero without a sign.
inline bool quickReadF(std::string_view field, int d, double& out) {
  const std::size_t n = field.size();
  std::size_t k = 0;
  while (k < n && field[k] == ' ') ++k;
  if (k == n) {
    out = 0.0;
    return true;
  }
  bool neg = false;
  bool sign = false;
  if (field[k] == '+' || field[k] == '-') {
    neg = field[k] == '-';
    sign = true;
    ++k;
  }
  // Up to 15 digits make an integer below 2^53, held exactly; divided by an
  // exact power of ten, it rounds once, as the correctly rounded general
  // conversion does.
  long long mant = 0;
  int digits = 0;
  int frac = 0;
  bool point = false;
  for (; k < n; ++k) {
    const char c = field[k];
    const unsigned digit = static_cast<unsigned char>(c) - static_cast<unsigned>('0');
    if (digit <= 9) {
      if (++digits > 15) return false;
      mant = mant * 10 + static_cast<long long>(digit);
      if (point) ++frac;
    } else if (c == '.' && !point) {
      point = true;
    } else {
      return false;
    }
  }
  if (digits == 0) return false;
  if (mant == 0) {
    if (sign) return false;
    out = 0.0;
    return true;
  }
  const int scale = point ? frac : d;
  if (scale < 0 || scale > 22) return false;
  const double v = static_cast<double>(mant) / exactPow10[scale];
  out = neg ? -v : v;
  return true;
}

// The conversions that the layout engine uses: the quick one where it
// applies, the general one otherwise.
inline RecStatus convertI(std::string_view field, long long& out) {
  return quickReadI(field, out) ? RecStatus::ok : readI(field, out);
}
inline RecStatus convertF(std::string_view field, int d, double& out) {
  return quickReadF(field, d, out) ? RecStatus::ok : readF(field, d, out);
}

}  // namespace textrec::detail
