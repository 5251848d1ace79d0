// Quick conversions of the plain fields that fill most records: an integer
// of digits right-justified in its columns, a real of digits and a decimal
// point. Each either gives exactly what the general conversion of
// edit_read.h gives, or declines, and the caller then uses the general one;
// anything unusual (inner or trailing blanks, exponents, many digits, a
// signed zero, odd characters) is declined.
#pragma once

#include <bit>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string_view>

#include "textrec/edit_read.h"
#include "textrec/values.h"

namespace textrec::detail {

// Powers of ten that a double holds exactly.
inline constexpr double exactPow10[] = {1e0,  1e1,  1e2,  1e3,  1e4,  1e5,  1e6,  1e7,
                                        1e8,  1e9,  1e10, 1e11, 1e12, 1e13, 1e14, 1e15,
                                        1e16, 1e17, 1e18, 1e19, 1e20, 1e21, 1e22};

// An I field of blanks, an optional sign and at most 18 digits up to its end.
// Inline, as the plans of the layout engine call it for most fields they read.
inline bool quickReadI8(std::string_view field, long long& out);

inline bool quickReadI(std::string_view field, long long& out) {
  const std::size_t n = field.size();
  if (n <= 8) return quickReadI8(field, out);
  if (n > 18) return false;  // 18 digits cannot overflow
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

// The same for a field of at most 8 columns, all its columns at once: the
// field right-justified in a word of blanks (as the columns it lacks would
// be), its leading blanks and sign turned into zeros, every byte checked to
// be a digit, and the eight digits summed in three multiplications.
inline bool quickReadI8(std::string_view field, long long& out) {
  constexpr std::uint64_t ones = 0x0101010101010101ULL;
  constexpr std::uint64_t high = 0x8080808080808080ULL;
  const std::size_t n = field.size();
  char bytes[8] = {' ', ' ', ' ', ' ', ' ', ' ', ' ', ' '};
  if (n > 0) std::memcpy(bytes + 8 - n, field.data(), n);
  std::uint64_t v = 0;
  std::memcpy(&v, bytes, 8);
  if constexpr (std::endian::native != std::endian::little) {
    // The byte order below counts the first column lowest.
    v = __builtin_bswap64(v);
  }
  // The first column that is not a blank.
  const std::uint64_t x = v ^ (ones * ' ');
  const std::uint64_t nonBlank = (((x & ~high) + ~high) | x) & high;
  if (nonBlank == 0) {
    out = 0;
    return true;
  }
  const int first = std::countr_zero(nonBlank) / 8;
  const std::uint64_t shift = static_cast<std::uint64_t>(first) * 8;
  const char lead = static_cast<char>(v >> shift);
  bool neg = false;
  std::uint64_t zeroUpTo = shift;  // the bits that become zeros
  if (lead == '+' || lead == '-') {
    if (first == 7) return false;  // a sign without digits
    neg = lead == '-';
    zeroUpTo += 8;
  }
  const std::uint64_t low = (std::uint64_t{1} << zeroUpTo) - 1;  // zeroUpTo <= 56
  v = (v & ~low) | ((ones * '0') & low);
  // Digits only: each byte minus '0' below 10.
  const std::uint64_t d = v ^ (ones * '0');
  if ((((d & ~high) + ones * (0x80 - 10)) | d) & high) return false;
  std::uint64_t t = d;
  t = (t * 10 + (t >> 8)) & 0x00FF00FF00FF00FFULL;
  t = (t * 100 + (t >> 16)) & 0x0000FFFF0000FFFFULL;
  t = (t * 10000 + (t >> 32)) & 0xFFFFFFFFULL;
  const auto val = static_cast<long long>(t);
  out = neg ? -val : val;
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
