// The lines that make up nearly all of a network's PTSOLV files, read in one
// pass without the layout engine: the epoch line of a kinematic solution
// that continues the entry of the station before it, and the line of an
// outlier table. Any line that is not of the plain form is declined and read
// by the layout, which is the reference these are held to.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string_view>

#include "textrec/fast_read.h"
#include "textrec/line.h"

namespace scanner {

// The layout the reader reads every epoch line with.
inline constexpr std::string_view epochLayout = "(I6,14X,A16,I2,1X,I2)";

// The lengths of an epoch line without and with the solution of its epoch,
// as the PTSOLV files seen so far have them: the columns that the scan
// reads end at 41, and the coordinates, the mark in columns 67 and 68 and
// the RMS after it end at 75. Only a hint for the search of line ends: a
// line of another length is found all the same.
inline constexpr std::size_t unsolvedEpochLen = 41;
inline constexpr std::size_t solvedEpochLen = 75;

struct EpochCounts {
  int nEpo = 0;
  int nBad = 0;
  int nObs = 0;
  bool solved = false;  // "+-" in columns 67-68: the epoch has a solution
};

namespace detail {
// An I field of the line's columns [at, at + w), which lie inside the line,
// as the quick integer conversion of the layout engine reads it; false where
// that conversion declines.
inline bool quickInt(const char* p, std::size_t at, std::size_t w, int& out) {
  long long v = 0;
  if (!textrec::detail::quickReadI(std::string_view(p + at, w), v)) return false;
  out = static_cast<int>(v);
  return true;
}
}  // namespace detail

namespace detail {
// Whether columns 1-6 of a line of at least 16 characters are blanks and
// then digits (or all blanks), the form every epoch number is written in:
// what the quick integer conversion takes, told without reading the value.
// False for any other form, which the conversion may still take.
inline bool plainEpochNumber(const char* p) {
#if defined(__SSE2__)
  const unsigned digits = textrec::detail::digitBits16(p) & 0x3Fu;
  const unsigned blanks = textrec::detail::blankBits16(p) & 0x3Fu;
  return (digits | blanks) == 0x3Fu && (blanks & (blanks + 1)) == 0;
#else
  (void)p;
  return false;
#endif
}

// The two counts of an epoch line of at least 41 characters where each is a
// digit after a blank or a digit, as PTSOLV writes them: both read from one
// look at the sixteen columns that end with them. False for any other form,
// which the quick integer conversion may still take.
inline bool plainCounts(const char* p, int& nBad, int& nObs) {
#if defined(__SSE2__)
  // Columns 26 to 41: bit 11 is column 37.
  const unsigned digits = textrec::detail::digitBits16(p + 25);
  const unsigned blanks = textrec::detail::blankBits16(p + 25);
  constexpr unsigned units = (1u << 12) | (1u << 15);
  constexpr unsigned tens = (1u << 11) | (1u << 14);
  if ((digits & units) != units || ((digits | blanks) & tens) != tens) return false;
  // The low four bits of a digit are its value, those of a blank zero.
  const auto value = [p](std::size_t at) { return (p[at] & 15) * 10 + (p[at + 1] & 15); };
  nBad = value(36);
  nObs = value(39);
  return true;
#else
  (void)p;
  (void)nBad;
  (void)nObs;
  return false;
#endif
}
}  // namespace detail

// An epoch line (a slash in column 39) of the station named lastName (16
// characters, as in the table) whose three counts the quick integer
// conversion reads: true, and out then holds what reading the line with
// epochLayout gives, and the solution mark, except for the epoch number,
// which epochNumber reads. Everything else is declined: other names, short
// lines, count fields the quick conversion declines. A line taken has a
// blank, a sign or a digit in column 2 and a slash in column 39, so it is
// no message, header or statistics line.
inline bool quickEpochCounts(const textrec::Line& line, std::string_view lastName,
                             EpochCounts& out) {
  if (line.n < 41 || line.p[38] != '/' || lastName.size() != 16) return false;
  const char* p = line.p;
  if (std::memcmp(p + 20, lastName.data(), 16) != 0) return false;
  int nEpo = 0;
  if ((!detail::plainEpochNumber(p) && !detail::quickInt(p, 0, 6, nEpo)) ||
      (!detail::plainCounts(p, out.nBad, out.nObs) &&
       (!detail::quickInt(p, 36, 2, out.nBad) || !detail::quickInt(p, 39, 2, out.nObs)))) {
    return false;
  }
  // Both columns in one comparison: epochs with and without a solution
  // come mixed, and a branch per column would often go the wrong way.
  std::uint16_t mark = 0;
  if (line.n >= 68) std::memcpy(&mark, p + 66, 2);
  std::uint16_t plusMinus = 0;
  std::memcpy(&plusMinus, "+-", 2);
  out.solved = mark == plusMinus;
  return true;
}

// The epoch number of a line that quickEpochCounts took. A run of epoch
// lines needs the number of its last line only.
inline int epochNumber(const textrec::Line& line) {
  int nEpo = 0;
  detail::quickInt(line.p, 0, 6, nEpo);
  return nEpo;
}

// quickEpochCounts with the epoch number.
inline bool quickEpochLine(const textrec::Line& line, std::string_view lastName, EpochCounts& out) {
  if (!quickEpochCounts(line, lastName, out)) return false;
  out.nEpo = epochNumber(line);
  return true;
}

// The layout of a line of the outlier table, and the columns it spans.
inline constexpr std::string_view tableLayout = "(5X,4X,2X,A16,2X,A3,I4,2X,A36,I6)";
inline constexpr std::size_t tableLineLen = 80;

// The fields of a table line, as views into the line or into the fields that
// the layout has filled.
struct TableFields {
  std::string_view name;    // 16
  std::string_view type;    // 3
  std::string_view window;  // 36
  int satNr = 0;
  int count = 0;
};

// True when the line holds all 80 columns of tableLayout and the quick
// integer conversion reads its satellite and count; out then holds what
// reading the line with tableLayout gives, its texts as views into the line.
inline bool quickTableLine(const textrec::Line& line, TableFields& out) {
  if (line.n < 80 || !detail::quickInt(line.p, 32, 4, out.satNr) ||
      !detail::quickInt(line.p, 74, 6, out.count)) {
    return false;
  }
  out.name = std::string_view(line.p + 11, 16);
  out.type = std::string_view(line.p + 29, 3);
  out.window = std::string_view(line.p + 38, 36);
  return true;
}

}  // namespace scanner
