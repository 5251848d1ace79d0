#include "textrec/edit_write.h"

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace textrec::detail {

namespace {

void stars(std::string& out, int w) {
  out.append(static_cast<std::size_t>(w), '*');
}

// Appends a number already formatted in buf, right-justified in w columns. A
// leading zero before the decimal point is dropped when only that makes it fit.
void justify(std::string& out, const char* buf, std::size_t len, int w) {
  const auto width = static_cast<std::size_t>(w);
  if (len > width) {
    const bool neg = buf[0] == '-';
    const std::size_t z = neg ? 1 : 0;
    if (len - 1 <= width && len > z + 1 && buf[z] == '0' && buf[z + 1] == '.' && len > z + 2) {
      out.append(width - (len - 1), ' ');
      if (neg) out.push_back('-');
      out.append(buf + z + 1, len - z - 1);
      return;
    }
    stars(out, w);
    return;
  }
  out.append(width - len, ' ');
  out.append(buf, len);
}

}  // namespace

void writeA(std::string& out, std::string_view v, int w) {
  if (w < 0) {
    out.append(v);
    return;
  }
  const auto width = static_cast<std::size_t>(w);
  if (v.size() >= width) {
    out.append(v.substr(0, width));
  } else {
    out.append(width - v.size(), ' ');
    out.append(v);
  }
}

namespace {

// Appends an integer given by its sign and decimal digits, as Iw.m writes it.
void writeDigits(std::string& out, bool neg, const char* digits, int nd, int w, int m) {
  const bool zero = nd == 1 && digits[0] == '0';
  if (m == 0 && zero) nd = 0;  // I w.0 writes a zero as blanks only
  const int need = m > nd ? m : nd;
  const int len = need + (neg ? 1 : 0);
  if (w == 0) w = len;
  if (len > w) {
    stars(out, w);
    return;
  }
  out.append(static_cast<std::size_t>(w - len), ' ');
  if (neg) out.push_back('-');
  out.append(static_cast<std::size_t>(need - nd), '0');
  out.append(digits, static_cast<std::size_t>(nd));
}

// Room for any finite double printed with %.*f or %.*e and prec decimals: up
// to 309 digits before the point, the sign, the point and the exponent.
std::size_t printRoom(int prec) {
  return static_cast<std::size_t>(prec) + 330;
}

}  // namespace

void writeI(std::string& out, long long v, int w, int m) {
  char digits[32];
  const unsigned long long mag =
      v < 0 ? 0ULL - static_cast<unsigned long long>(v) : static_cast<unsigned long long>(v);
  const int nd = std::snprintf(digits, sizeof digits, "%llu", mag);
  writeDigits(out, v < 0, digits, nd, w, m);
}

void writeIReal(std::string& out, double v, int w, int m) {
  if (!std::isfinite(v)) {
    stars(out, w == 0 ? 1 : w);
    return;
  }
  const double whole = std::trunc(v);
  // Within the range of a 64-bit integer the integer path writes it; beyond
  // it the double's own (exact) digits do, which only a wide field holds.
  if (whole > -9223372036854775808.0 && whole < 9223372036854775808.0) {
    writeI(out, static_cast<long long>(whole), w, m);
    return;
  }
  char digits[320];
  const int nd = std::snprintf(digits, sizeof digits, "%.0f", std::fabs(whole));
  writeDigits(out, whole < 0, digits, nd, w, m);
}

void writeF(std::string& out, double v, int w, int d) {
  if (!std::isfinite(v)) {
    stars(out, w);
    return;
  }
  // Every decimal asked for is written; a stack buffer serves the usual few.
  char small[400];
  std::string large;
  char* buf = small;
  std::size_t room = sizeof small;
  if (printRoom(d) > room) {
    large.resize(printRoom(d));
    buf = large.data();
    room = large.size();
  }
  int len = std::snprintf(buf, room, "%.*f", d, v);
  if (len < 0 || static_cast<std::size_t>(len) >= room - 1) {
    stars(out, w);
    return;
  }
  if (d == 0) buf[len++] = '.';  // the point is always written
  justify(out, buf, static_cast<std::size_t>(len), w);
}

void writeE(std::string& out, double v, int w, int d) {
  if (!std::isfinite(v)) {
    stars(out, w);
    return;
  }
  // d significant digits in the form d.ddde+xx, then shifted to 0.dddd.
  // The digits in %e form, then the result: each needs d digits and a few
  // characters of sign, point and exponent.
  const std::size_t room = static_cast<std::size_t>(d) + 16;
  char small[256];
  std::string large;
  char* sci = small;
  if (2 * room > sizeof small) {
    large.resize(2 * room);
    sci = large.data();
  }
  char* buf = sci + room;
  const int n = std::snprintf(sci, room, "%.*e", d - 1, v);
  if (n < 0 || static_cast<std::size_t>(n) >= room) {
    stars(out, w);
    return;
  }
  const char* p = sci;
  const bool neg = *p == '-';
  if (neg) ++p;
  std::size_t len = 0;
  if (neg) buf[len++] = '-';
  buf[len++] = '0';
  buf[len++] = '.';
  for (; *p != 'e'; ++p) {
    if (*p != '.') buf[len++] = *p;
  }
  int exp = std::atoi(p + 1);
  if (v != 0.0) ++exp;
  const int mag = exp < 0 ? -exp : exp;
  const std::size_t left = room - len;
  if (mag <= 99) {
    len += static_cast<std::size_t>(
        std::snprintf(buf + len, left, "E%c%02d", exp < 0 ? '-' : '+', mag));
  } else if (mag <= 999) {
    len += static_cast<std::size_t>(
        std::snprintf(buf + len, left, "%c%03d", exp < 0 ? '-' : '+', mag));
  } else {
    stars(out, w);
    return;
  }
  justify(out, buf, len, w);
}

}  // namespace textrec::detail
