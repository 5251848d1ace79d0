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

void writeI(std::string& out, long long v, int w, int m) {
  char digits[32];
  const unsigned long long mag =
      v < 0 ? 0ULL - static_cast<unsigned long long>(v) : static_cast<unsigned long long>(v);
  int nd = std::snprintf(digits, sizeof digits, "%llu", mag);
  if (m == 0 && mag == 0) nd = 0;  // I w.0 writes a zero as blanks only
  const int need = m > nd ? m : nd;
  const int len = need + (v < 0 ? 1 : 0);
  if (w == 0) w = len;
  if (len > w) {
    stars(out, w);
    return;
  }
  out.append(static_cast<std::size_t>(w - len), ' ');
  if (v < 0) out.push_back('-');
  out.append(static_cast<std::size_t>(need - nd), '0');
  out.append(digits, static_cast<std::size_t>(nd));
}

void writeF(std::string& out, double v, int w, int d) {
  if (!std::isfinite(v)) {
    stars(out, w);
    return;
  }
  // Large enough for any double in %f with up to a few hundred decimals; the
  // decimals of a layout are small, so cap the precision to keep the buffer bounded.
  char buf[400];
  const int prec = d > 60 ? 60 : d;
  int len = std::snprintf(buf, sizeof buf, "%.*f", prec, v);
  if (len < 0 || len >= static_cast<int>(sizeof buf) - 1) {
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
  const int prec = d > 60 ? 60 : d;
  // d significant digits in the form d.ddde+xx, then shifted to 0.dddd.
  char sci[96];
  std::snprintf(sci, sizeof sci, "%.*e", prec - 1, v);
  const char* p = sci;
  const bool neg = *p == '-';
  if (neg) ++p;
  char mant[80];
  int nm = 0;
  for (; *p != 'e'; ++p) {
    if (*p != '.') mant[nm++] = *p;
  }
  int exp = std::atoi(p + 1);
  if (v != 0.0) ++exp;
  char buf[128];
  int len = 0;
  if (neg) buf[len++] = '-';
  buf[len++] = '0';
  buf[len++] = '.';
  std::memcpy(buf + len, mant, static_cast<std::size_t>(nm));
  len += nm;
  const int mag = exp < 0 ? -exp : exp;
  if (mag <= 99) {
    len += std::snprintf(buf + len, sizeof buf - static_cast<std::size_t>(len), "E%c%02d",
                         exp < 0 ? '-' : '+', mag);
  } else if (mag <= 999) {
    len += std::snprintf(buf + len, sizeof buf - static_cast<std::size_t>(len), "%c%03d",
                         exp < 0 ? '-' : '+', mag);
  } else {
    stars(out, w);
    return;
  }
  justify(out, buf, static_cast<std::size_t>(len), w);
}

}  // namespace textrec::detail
