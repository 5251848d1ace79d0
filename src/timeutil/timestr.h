// Epochs (MJD) read from two-digit date fields and written as text.
#pragma once

#include <array>
#include <optional>
#include <string>
#include <string_view>

namespace timeutil {

// Reads n epochs from text: per epoch 17 characters "yy mm dd hh mm ss",
// consecutive epochs 19 characters apart. Ends the run when the text is too
// short or a field is not a number.
void STRTIM(int n, std::string_view text, double* epochs);

// Reads the fields of n epochs from text as STRTIM reads them, with the same
// reports and ends of the run, and leaves them unconverted: for a caller
// that needs the epochs of only some of the texts it reads.
void checkEpochFields(int n, std::string_view text);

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
// after the first), without reading them; and the fields of both, read so.
bool digitWindow(std::string_view text);
bool windowFields(std::string_view text, std::array<std::array<int, 6>, 2>& out);
}  // namespace detail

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
