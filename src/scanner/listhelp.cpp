/*
 * Searches a list of fixed-length texts and computes the ascending order of a list of integers;
 * both work on caller-owned arrays.
 */
#include "scanner/listhelp.h"

#include <algorithm>
#include <cstdint>
#include <limits>

#include "textrec/fixtext.h"

namespace scanner {

namespace {

std::string_view head(std::string_view s, std::size_t len) {
  return s.substr(0, std::min(len, s.size()));
}

}  // namespace

int FINDSTR(int append, int cmpLen, int maxNum, std::span<std::string> list, std::string_view text,
            int& n) {
  const std::size_t len = cmpLen < 0 ? 0 : static_cast<std::size_t>(cmpLen);
  // A negative n counts as 0, and an n larger than the list is cut to its size. With cmpLen 0 or
  // below, the first used entry always matches.
  const std::size_t used = std::min(static_cast<std::size_t>(std::max(n, 0)), list.size());
  for (std::size_t i = 0; i < used; ++i) {
    if (textrec::eqPadded(head(list[i], len), head(text, len))) return static_cast<int>(i) + 1;
  }
  if (append != 1) return 0;
  // When the text cannot be added, n is left as it was.
  if (n + 1 > maxNum || used + 1 > list.size()) return 0;
  n = static_cast<int>(used) + 1;
  textrec::assignField(list[used], text);
  return n;
}

// Each pass takes the first later index that holds the current value, or else the first index of
// the smallest larger value. For {3, 1, 3} this gives 2, 1, 3.
void SORTIDX(std::span<const int> values, std::span<int> order) {
  // The bounds lie outside the int range, so that values equal to the
  // smallest or the largest int are ordered like any other.
  constexpr std::int64_t below = std::int64_t{std::numeric_limits<int>::min()} - 1;
  constexpr std::int64_t above = std::int64_t{std::numeric_limits<int>::max()} + 1;

  const std::size_t n = std::min(values.size(), order.size());
  std::int64_t current = below;
  std::size_t last = 0;  // 1-based index taken in the previous pass
  for (std::size_t r = 0; r < n; ++r) {
    std::int64_t smallest = above;
    std::size_t taken = 0;
    for (std::size_t i = 1; i <= n; ++i) {
      const std::int64_t v = values[i - 1];
      if (v < current) continue;
      if (v == current) {
        if (i > last) {
          taken = i;
          break;
        }
        continue;
      }
      if (v < smallest) {
        smallest = v;
        taken = i;
      }
    }
    order[r] = static_cast<int>(taken);
    last = taken;
    current = values[taken - 1];
  }
}

}  // namespace scanner
