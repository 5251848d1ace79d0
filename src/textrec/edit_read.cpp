#include "textrec/edit_read.h"

#include <cstdio>
#include <cstdlib>

namespace textrec::detail {

namespace {

bool isDigit(char c) {
  return c >= '0' && c <= '9';
}

}  // namespace

RecStatus readI(std::string_view field, long long& out) {
  long long v = 0;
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
    if (v > (9223372036854775807LL - 9) / 10) return RecStatus::error;
    v = v * 10 + (c - '0');
  }
  if (any && !digits) return RecStatus::error;  // a sign alone is no number
  out = neg ? -v : v;
  return RecStatus::ok;
}

RecStatus readF(std::string_view field, int d, double& out) {
  // The field is rewritten without blanks as [-]digits e exponent, the
  // decimal scaling folded into the exponent, and converted by strtod so
  // that the result is correctly rounded.
  char mant[80];
  int nm = 0;
  bool neg = false;
  bool point = false;
  int fracDigits = 0;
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
      if (nm < static_cast<int>(sizeof mant) - 1) {
        mant[nm++] = c;
      } else {
        // Beyond the buffer: a digit before the point still scales the
        // value up, one after it is dropped.
        --fracDigits;
      }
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
  if (nm == 0) {  // also a sign or a point alone
    out = 0.0;
    return RecStatus::ok;
  }
  const long scale = exp - (point ? fracDigits : d);
  char buf[128];
  std::snprintf(buf, sizeof buf, "%s%.*se%ld", neg ? "-" : "", nm, mant, scale);
  out = std::strtod(buf, nullptr);
  return RecStatus::ok;
}

}  // namespace textrec::detail
