#include "textrec/fast_read.h"

#include <cstddef>

namespace textrec::detail {

namespace {

// Powers of ten that a double holds exactly.
constexpr double exactPow10[] = {1e0,  1e1,  1e2,  1e3,  1e4,  1e5,  1e6,  1e7,
                                 1e8,  1e9,  1e10, 1e11, 1e12, 1e13, 1e14, 1e15,
                                 1e16, 1e17, 1e18, 1e19, 1e20, 1e21, 1e22};

}  // namespace

bool quickReadI(std::string_view field, long long& out) {
  const std::size_t n = field.size();
  // A longer field is declined even when it is mostly blanks; within 18 columns the value stays
  // below 10^18.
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
    // A sign alone, or a sign followed by a blank, is declined.
    if (++k == n) return false;
  }
  long long v = 0;
  for (; k < n; ++k) {
    const unsigned digit = static_cast<unsigned char>(field[k]) - static_cast<unsigned>('0');
    // Inner and trailing blanks decline too, as in "1 2" or "12 ".
    if (digit > 9) return false;
    v = v * 10 + static_cast<long long>(digit);
  }
  out = neg ? -v : v;
  return true;
}

bool quickReadF(std::string_view field, int d, double& out) {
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
      // Leading zeros count toward the 15 digits, so a long zero-padded field is declined.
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
    // A signed zero is left to readF, which keeps the sign of -0.0.
    if (sign) return false;
    out = 0.0;
    return true;
  }
  // "12345" with d = 2 has no point, so 12345 / 10^2 = 123.45; "1.5" has one, so d is ignored and
  // 15 / 10 = 1.5.
  const int scale = point ? frac : d;
  // A d outside 0..22 lies beyond the exact powers in the table and is declined.
  if (scale < 0 || scale > 22) return false;
  const double v = static_cast<double>(mant) / exactPow10[scale];
  out = neg ? -v : v;
  return true;
}

}  // namespace textrec::detail
