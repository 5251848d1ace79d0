// The common epoch line of a kinematic solution, told and read in one pass:
// a line of plain counts that continues the entry of the station before it.
// Millions of such lines make up a network's files, so they are read here
// without the layout engine; any line that is not of that plain form is
// declined and read by the layout, which is the reference this is held to.
#pragma once

#include <cstddef>
#include <cstring>
#include <string_view>

#include "textrec/line.h"

namespace scanner {

// The layout the reader reads every epoch line with.
inline constexpr std::string_view epochLayout = "(I6,14X,A16,I2,1X,I2)";

struct EpochCounts {
  int nEpo = 0;
  int nBad = 0;
  int nObs = 0;
  bool solved = false;  // "+-" in columns 67-68: the epoch has a solution
};

namespace detail {
// Columns [from, from + w) of a line known to hold them: blanks, then at
// least one digit up to the last column; w at most 9.
inline bool plainDigits(const char* p, std::size_t w, int& out) {
  std::size_t k = 0;
  while (k < w && p[k] == ' ') ++k;
  if (k == w) return false;
  int v = 0;
  for (; k < w; ++k) {
    const unsigned d = static_cast<unsigned char>(p[k]) - static_cast<unsigned>('0');
    if (d > 9) return false;
    v = v * 10 + static_cast<int>(d);
  }
  out = v;
  return true;
}

// Two columns, as the counts are written: a digit after a blank or a digit,
// told apart without a branch, since the two come mixed.
inline bool twoDigits(const char* p, int& out) {
  const unsigned d0 = static_cast<unsigned char>(p[0]) - static_cast<unsigned>('0');
  const unsigned d1 = static_cast<unsigned char>(p[1]) - static_cast<unsigned>('0');
  const bool tens = d0 <= 9;
  out = static_cast<int>(d1 + (tens ? d0 * 10 : 0));
  return d1 <= 9 && (tens || p[0] == ' ');
}
}  // namespace detail

// True when the line is an epoch line (a slash in column 39) of the station
// named lastName (16 characters, as in the table) whose three counts are
// plain digits after blanks; out then holds what reading the line with
// epochLayout gives, and the solution mark. Everything else is declined:
// other names, short lines, signs, blank or odd count fields. A line taken
// has a blank or a digit in column 2 and a slash in column 39, so it is no
// message, header or statistics line.
inline bool quickEpochLine(const textrec::Line& line, std::string_view lastName, EpochCounts& out) {
  if (line.n < 41 || line.p[38] != '/' || lastName.size() != 16) return false;
  const char* p = line.p;
  if (std::memcmp(p + 20, lastName.data(), 16) != 0) return false;
  if (!detail::plainDigits(p, 6, out.nEpo) || !detail::twoDigits(p + 36, out.nBad) ||
      !detail::twoDigits(p + 39, out.nObs)) {
    return false;
  }
  out.solved = line.n >= 68 && p[66] == '+' && p[67] == '-';
  return true;
}

}  // namespace scanner
