#include "textrec/fixtext.h"

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <functional>

namespace textrec {

std::string fit(std::string_view s, std::size_t len) {
  std::string out(len, ' ');
  s.copy(out.data(), std::min(len, s.size()));
  return out;
}

void assignField(std::string& field, std::string_view s) {
  const std::size_t len = field.size();
  const std::size_t n = std::min(len, s.size());
  s.copy(field.data(), n);
  std::fill(field.begin() + static_cast<std::ptrdiff_t>(n), field.end(), ' ');
}

namespace {

// Fields are mostly blank padding (a name of 12 characters in a field of
// 255), so blanks are passed eight at a time.
constexpr std::uint64_t eightBlanks = 0x2020202020202020ULL;

std::uint64_t load8(const char* p) {
  std::uint64_t w;
  std::memcpy(&w, p, sizeof w);
  return w;
}

}  // namespace

void setField(std::string& field, std::string_view s, std::size_t len) {
  const std::size_t n = std::min(len, s.size());
  const std::less<const char*> before;
  if (!before(s.data(), field.data()) && before(s.data(), field.data() + field.size())) {
    field = fit(s, len);  // s lies in the field itself
    return;
  }
  field.reserve(len);
  field.assign(s.data(), n);
  field.append(len - n, ' ');
}

std::size_t trimLen(std::string_view s) {
  const char* p = s.data();
  std::size_t n = s.size();
  while (n >= 8 && load8(p + n - 8) == eightBlanks) n -= 8;
  while (n > 0 && p[n - 1] == ' ') --n;
  return n;
}

std::string_view trimmed(std::string_view s) {
  return s.substr(0, trimLen(s));
}

std::string_view stripped(std::string_view s) {
  s = trimmed(s);
  std::size_t b = 0;
  while (b < s.size() && s[b] == ' ') ++b;
  return s.substr(b);
}

bool isBlank(std::string_view s) {
  // From the front: a text that is not blank mostly shows it at once.
  const char* p = s.data();
  const std::size_t n = s.size();
  std::size_t i = 0;
  for (; i + 8 <= n; i += 8) {
    if (load8(p + i) != eightBlanks) return false;
  }
  for (; i < n; ++i) {
    if (p[i] != ' ') return false;
  }
  return true;
}

namespace detail {
bool eqPaddedUnequal(std::string_view a, std::string_view b) {
  const std::size_t n = std::min(a.size(), b.size());
  if (a.substr(0, n) != b.substr(0, n)) return false;
  return isBlank(a.substr(n)) && isBlank(b.substr(n));
}
}  // namespace detail

void leftAdjust(std::string& s) {
  const std::size_t b = s.find_first_not_of(' ');
  if (b == std::string::npos || b == 0) return;
  std::move(s.begin() + static_cast<std::ptrdiff_t>(b), s.end(), s.begin());
  std::fill(s.end() - static_cast<std::ptrdiff_t>(b), s.end(), ' ');
}

std::size_t indexOf(std::string_view s, std::string_view pat) {
  const std::size_t p = s.find(pat);
  return p == std::string_view::npos ? 0 : p + 1;
}

std::string_view cols(std::string_view rec, std::size_t from, std::size_t to) {
  // Records are read blank-padded to their field length; beyond it there is
  // nothing to return.
  if (from < 1 || to < from || from > rec.size()) return {};
  return rec.substr(from - 1, std::min(to, rec.size()) - (from - 1));
}

bool detail::colsEqPadded(std::string_view rec, std::size_t from, std::string_view text) {
  if (from < 1) return false;
  for (std::size_t k = 0; k < text.size(); ++k) {
    const std::size_t i = from - 1 + k;
    const char c = i < rec.size() ? rec[i] : ' ';
    if (c != text[k]) return false;
  }
  return true;
}

}  // namespace textrec
