// Calendar dates, Modified Julian Dates (MJD), the system clock, and the
// splitting of angles and times into units, minutes and seconds.
#pragma once

namespace timeutil {

// Local date and time: year, month, day, difference of local time from UTC in
// minutes, hour, minute, second, millisecond.
void CLOCKNOW(int values[8]);

// MJD of a calendar date; the day carries the time of day as its fraction.
double CAL2MJD(int year, int month, double day);

// Calendar date of an MJD; the day carries the time of day as its fraction.
void MJD2CAL(double mjd, int& year, int& month, double& day);

// Four-digit year of a two-digit one (pivot 1960); larger years unchanged.
// Inline: every epoch read from a table line asks.
inline int YEAR4(int year) {
  if (year < 60) return year + 2000;
  if (year <= 99) return year + 1900;
  return year;
}

// Splits x into sign, degrees or hours, minutes and seconds. Type 0: radians
// as time, 1: radians as degrees, 2: radians as gon, 3: days as time of day;
// adding 10 uses a finer guard. The sign is left alone for type 3. Needs
// DEFCON to have run for types 0 to 2; an unknown type ends the run.
void RADGMS(int type, double x, char& sign, int& hours, int& minutes, double& seconds);

}  // namespace timeutil
