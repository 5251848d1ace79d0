#include "textrec/edit_read.h"

#include <cstdio>
#include <cstdlib>
#include <string>

namespace textrec::detail {

namespace {

bool isDigit(char c) {
  return c >= '0' && c <= '9';
}

}  // namespace

RecStatus readI(std::string_view field, long long& out) {
  // The magnitude is gathered unsigned, so that the whole range of the
  // result reads, its lowest value included; beyond it is an error.
  unsigned long long v = 0;
  bool neg = false;
  bool any = false;  // a sign or digit seen
  bool digits = false;
  for (const char c : field) {
    if (c == ' ') continue;
    if ((c == '+' || c == '-') && !any) {
      neg = c == '-';
      any = true;
      continue;
    }
    if (!isDigit(c)) return RecStatus::error;
    any = digits = true;
    const auto digit = static_cast<unsigned long long>(c - '0');
    if (v > (9223372036854775808ULL - digit) / 10) return RecStatus::error;
    v = v * 10 + digit;
  }
  if (any && !digits) return RecStatus::error;  // a sign alone is no number
  if (!neg && v > 9223372036854775807ULL) return RecStatus::error;
  out = neg ? static_cast<long long>(0ULL - v) : static_cast<long long>(v);
  return RecStatus::ok;
}

RecStatus readF(std::string_view field, int d, double& out) {
  // The field is rewritten without blanks as [-]digits e exponent, the
  // decimal scaling folded into the exponent, and converted by strtod so
  // that the result is correctly rounded. Every significant digit is kept;
  // a field of more digits than the stack buffer holds moves to the heap.
  char small[96];
  std::string large;
  char* mant = small + 1;  // small[0] holds the sign
  std::size_t cap = sizeof small - 25;
  int nm = 0;
  bool neg = false;
  bool point = false;
  long fracDigits = 0;
  bool anyDigit = false;
  std::size_t k = 0;
  const std::size_t n = field.size();
  auto skipBlanks = [&] {
    while (k < n && field[k] == ' ') ++k;
  };
  skipBlanks();
  if (k < n && (field[k] == '+' || field[k] == '-')) {
    neg = field[k] == '-';
    ++k;
  }
  for (; k < n; ++k) {
    const char c = field[k];
    if (c == ' ') continue;
    if (isDigit(c)) {
      anyDigit = true;
      if (point) ++fracDigits;
      if (nm == 0 && c == '0') {
        continue;  // leading zeros carry nothing
      }
      if (static_cast<std::size_t>(nm) == cap) {
        large.assign(small, 1 + static_cast<std::size_t>(nm));
        large.resize(n + 25);
        mant = large.data() + 1;
        cap = n;
      }
      mant[nm++] = c;
      continue;
    }
    if (c == '.') {
      if (point) return RecStatus::error;
      point = true;
      continue;
    }
    break;
  }
  long exp = 0;
  if (k < n) {
    char c = field[k];
    if (c == 'E' || c == 'e' || c == 'D' || c == 'd' || c == 'Q' || c == 'q') {
      ++k;
      skipBlanks();
      if (k >= n) return RecStatus::error;
      c = field[k];
    }
    bool eneg = false;
    if (c == '+' || c == '-') {
      eneg = c == '-';
      ++k;
    }
    bool edigits = false;
    for (; k < n; ++k) {
      const char e = field[k];
      if (e == ' ') continue;
      if (!isDigit(e)) return RecStatus::error;
      edigits = true;
      if (exp < 100000) exp = exp * 10 + (e - '0');
    }
    if (!edigits) return RecStatus::error;
    if (eneg) exp = -exp;
    if (!anyDigit) return RecStatus::error;
  }
  if (nm == 0) {  // also a sign or a point alone; a minus zero keeps its sign
    out = neg ? -0.0 : 0.0;
    return RecStatus::ok;
  }
  const long scale = exp - (point ? fracDigits : d);
  char* const text = mant - 1;
  text[0] = neg ? '-' : '+';
  std::snprintf(mant + nm, 24, "e%ld", scale);
  out = std::strtod(text, nullptr);
  return RecStatus::ok;
}

}  // namespace textrec::detail
