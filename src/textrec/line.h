// A record as read: a view into the read buffer of its unit instead of a copy
// into a padded field. Columns count from 1; past the end of the line every
// column reads as a blank, as it would in a field padded to its length.
#pragma once

#include <cstddef>
#include <cstring>
#include <string_view>

namespace textrec {

struct Line {
  const char* p = nullptr;
  std::size_t n = 0;

  Line() = default;
  Line(const char* data, std::size_t size) : p(data), n(size) {}
  explicit Line(std::string_view s) : p(s.data()), n(s.size()) {}

  char col(std::size_t i) const { return i - 1 < n ? p[i - 1] : ' '; }
  std::string_view view() const { return std::string_view(p, n); }

  // True when the columns from..from+text.size()-1 equal text. Inline, since
  // a scan tests every line against a dozen texts and nearly every test fails
  // at its first character.
  bool colsEq(std::size_t from, std::string_view text) const {
    if (text.empty()) return true;
    if (from >= 1 && from - 1 + text.size() <= n) {
      return p[from - 1] == text[0] && std::memcmp(p + from - 1, text.data(), text.size()) == 0;
    }
    for (std::size_t k = 0; k < text.size(); ++k) {
      if (col(from + k) != text[k]) return false;
    }
    return true;
  }
};

}  // namespace textrec
