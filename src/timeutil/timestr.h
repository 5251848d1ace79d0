// Epochs (MJD) read from two-digit date fields and written as text.
#pragma once

#include <array>
#include <bit>
#include <optional>
#include <string>
#include <string_view>

#include "textrec/fast_read.h"

namespace timeutil {

// Reads n epochs from text: per epoch 17 characters "yy mm dd hh mm ss",
// consecutive epochs 19 characters apart. Ends the run when the text is too
// short or a field is not a number.
void STRTIM(int n, std::string_view text, double* epochs);

namespace detail {
// The six fields of one epoch of STRTIM when each is two digits, a blank and
// a digit, or two blanks (the form every table line has): what the general
// read of the fields gives, without it. False for any other field, which
// the general read then handles.
bool quickEpochFields(std::string_view fields, std::array<int, 6>& out);
// The same for the commonest form, every field two digits, read eight
// characters at a time; false for any other.
bool digitEpochFields(std::string_view fields, std::array<int, 6>& out);
// Whether digitEpochFields takes the fields, without reading them.
bool digitEpochText(std::string_view fields);
// Whether digitEpochFields takes both epochs of a text of two (the window
// of an outlier table line: at least 36 characters, the second epoch 19
// after the first), without reading them; inline, as a scan asks for every
// table line. And the fields of both, read so.
inline bool digitWindow(std::string_view text) {
  if constexpr (std::endian::native != std::endian::little) return false;
  if (text.size() < 36) return false;
#if defined(__SSE2__)
  // Sixteen characters at a time.
  using textrec::detail::digitBits16;
  // The digits of the two epochs among characters 1-16, 17-32 and 21-36.
  constexpr unsigned first = 0xB6DB;
  constexpr unsigned second = 0xB6D9;
  constexpr unsigned third = 0xD000;
  const char* p = text.data();
  return (digitBits16(p) & first) == first && (digitBits16(p + 16) & second) == second &&
         (digitBits16(p + 20) & third) == third;
#else
  return digitEpochText(text.substr(0, 17)) && digitEpochText(text.substr(19, 17));
#endif
}
bool windowFields(std::string_view text, std::array<std::array<int, 6>, 2>& out);

// checkEpochFields past the window of plain digits.
void checkEpochFieldsSlowly(int n, std::string_view text);
}  // namespace detail

// Reads the fields of n epochs from text as STRTIM reads them, with the same
// reports and ends of the run, and leaves them unconverted: for a caller
// that needs the epochs of only some of the texts it reads. A window of
// plain digits reads without fail: nothing is left to look at.
inline void checkEpochFields(int n, std::string_view text) {
  if (n == 2 && detail::digitWindow(text)) return;
  detail::checkEpochFieldsSlowly(n, text);
}

struct Timst2Opts {
  // Decimals of the seconds; needed by form 3.
  std::optional<int> decimals;
};

// Writes an epoch into text (its length is text.size()): form 1
// "2013-12-09 16:05:07", form 2 "2013 12 09 16 05 07", form 3 with decimals of
// the seconds. An epoch of 0.0 or 1.0E20 gives a blank text. A text too short,
// form 3 without decimals or an unknown form ends the run.
void TIMST2(int form, int nEpo, double epoch, std::string& text, const Timst2Opts& opts = {});

// The same for an interval: both epochs side by side, two blanks between.
void TIMST2(int form, int nEpo, const double epochs[2], std::string& text,
            const Timst2Opts& opts = {});

}  // namespace timeutil
