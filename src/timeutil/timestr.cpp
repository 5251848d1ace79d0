#include "timeutil/timestr.h"

#include <array>
#include <bit>
#include <cmath>
#include <cstdint>
#include <cstring>

#include "runprot/exitrc.h"
#include "runprot/lfns.h"
#include "textrec/fixtext.h"
#include "textrec/layout.h"
#include "timeutil/dates.h"

namespace timeutil {

namespace {

// The values that stand for "no epoch".
bool noEpoch(double epoch) {
  return epoch == 0.0 || epoch == 1.0E20;
}

[[noreturn]] void tooShort(const char* what, std::size_t length, int required) {
  textrec::putRec(runprot::errLfn, "(/,A,A,2(/,16X,A,I4),/)", " *** SR TIMST2: ", what,
                  "Current  length of the string: ", static_cast<long long>(length),
                  "Required length of the string: ", required);
  runprot::EXITRC(2);
}

[[noreturn]] void missingDecimals(const char* layout) {
  textrec::putRec(runprot::errLfn, layout,
                  " *** SR TIMST2: ", "The number of fractionals for the seconds",
                  "in the resulting string is not specified.",
                  "(required optional argument for format type 3)");
  runprot::EXITRC(2);
}

[[noreturn]] void unknownForm(int form) {
  textrec::putRec(runprot::errLfn, "(/,A,A,I4,/,16X,A,/)",
                  " *** SR TIMST2: ", "Unknown format identified: ", form,
                  "(only values between 1 and 3 are supported)");
  runprot::EXITRC(2);
}

// The seconds of form 3 take d decimals in a field of d + 4 columns, and the
// layout names that width with two digits.
constexpr int maxDecimals = 95;

[[noreturn]] void badDecimals(int decimals) {
  textrec::putRec(runprot::errLfn, "(/,A,A,I4,/,16X,A,/)",
                  " *** SR TIMST2: ", "Number of fractionals out of range: ", decimals,
                  "(only values between 0 and 95 are supported)");
  runprot::EXITRC(2);
}

}  // namespace

namespace detail {

bool quickEpochFields(std::string_view fields, std::array<int, 6>& out) {
  if (fields.size() != 17) return false;
  for (std::size_t k = 0; k < 6; ++k) {
    const char hi = fields[3 * k];
    const char lo = fields[3 * k + 1];
    const unsigned h = static_cast<unsigned char>(hi) - static_cast<unsigned>('0');
    const unsigned l = static_cast<unsigned char>(lo) - static_cast<unsigned>('0');
    if (l > 9) {
      if (hi != ' ' || lo != ' ') return false;
      out[k] = 0;  // a blank field
    } else if (h <= 9) {
      out[k] = static_cast<int>(h * 10 + l);
    } else if (hi == ' ') {
      out[k] = static_cast<int>(l);
    } else {
      return false;
    }
  }
  return true;
}

namespace {

// The seventeen characters of one epoch as two words and a byte, each
// character less '0': a digit is then a byte below 10.
struct EpochWords {
  std::uint64_t a = 0;
  std::uint64_t b = 0;
  unsigned c = 0;
};

// The digits are the characters 1-2, 4-5, 7-8 of the first eight and
// 10-11, 13-14, 16 of the next eight, and the seventeenth; the characters
// between them are skipped unread.
constexpr std::uint64_t digitsA = 0xFFFF00FFFF00FFFFULL;
constexpr std::uint64_t digitsB = 0xFF00FFFF00FFFF00ULL;

// The epoch at p as words, unchecked.
EpochWords epochWords(const char* p) {
  constexpr std::uint64_t zeros = 0x3030303030303030ULL;
  EpochWords w;
  std::memcpy(&w.a, p, 8);
  std::memcpy(&w.b, p + 8, 8);
  w.a ^= zeros;
  w.b ^= zeros;
  w.c = static_cast<unsigned char>(p[16]) ^ 0x30u;
  return w;
}

// True when every field of the epoch at p is two digits.
bool digitWords(const char* p, EpochWords& w) {
  w = epochWords(p);
  // A digit is a byte below 10 after the xor: no bit in its high half, and
  // none set at 16 when 6 is added. A carry out of a byte that is no digit
  // can only make a digit after it look wrong, which sends the text to the
  // field by field reading; it never lets a wrong one through.
  auto wrong = [](std::uint64_t v) {
    return (v & 0xF0F0F0F0F0F0F0F0ULL) | ((v + 0x0606060606060606ULL) & 0x1010101010101010ULL);
  };
  return (wrong(w.a) & digitsA) == 0 && (wrong(w.b) & digitsB) == 0 && w.c <= 9;
}

// The fields of an epoch that digitWords has taken. With the skipped
// characters cleared, each byte holds a digit at most: ten times the word
// plus the word moved down a byte puts ten times each first digit plus the
// second one into the first byte of its field, and no byte reaches 100 to
// carry into the next.
void wordFields(const EpochWords& w, std::array<int, 6>& out) {
  const std::uint64_t a = w.a & digitsA;
  const std::uint64_t b = w.b & digitsB;
  const std::uint64_t pa = a * 10 + (a >> 8);
  const std::uint64_t pb = b * 10 + (b >> 8);
  auto byte = [](std::uint64_t v, int at) { return static_cast<int>(v >> (8 * at) & 0xFFu); };
  out[0] = byte(pa, 0);
  out[1] = byte(pa, 3);
  out[2] = byte(pa, 6);
  out[3] = byte(pb, 1);
  out[4] = byte(pb, 4);
  out[5] = byte(pb, 7) + static_cast<int>(w.c);
}

}  // namespace

bool digitEpochFields(std::string_view fields, std::array<int, 6>& out) {
  if constexpr (std::endian::native != std::endian::little) return false;
  if (fields.size() != 17) return false;
  EpochWords w;
  if (!digitWords(fields.data(), w)) return false;
  wordFields(w, out);
  return true;
}

// The fields of epoch i of a window that digitWindow took: every field is
// digits, the words need no second look. What STRTIM reads such a window
// with.
inline void windowEpochFields(std::string_view text, std::size_t i, std::array<int, 6>& out) {
  wordFields(epochWords(text.data() + 19 * i), out);
}

bool windowFields(std::string_view text, std::array<std::array<int, 6>, 2>& out) {
  if (!digitWindow(text)) return false;
  for (std::size_t i = 0; i < 2; ++i) windowEpochFields(text, i, out[i]);
  return true;
}

bool digitEpochText(std::string_view fields) {
  if constexpr (std::endian::native != std::endian::little) return false;
  EpochWords w;
  return fields.size() == 17 && digitWords(fields.data(), w);
}

}  // namespace detail

namespace {

// A text too short for n epochs is reported and ends the run.
void checkLength(int n, std::string_view text) {
  if (static_cast<long long>(text.size()) < 19LL * n - 2) {
    textrec::putRec(runprot::errLfn,
                    "(/,' *** SR STRTIM: STRING TOO SHORT TO READ DATE(S)',/,16X,"
                    "'LENGTH OF STRING        :',I3,' BYTES',/,16X,"
                    "'LENGTH TO READ ONE DATE : 17 BYTES',/,16X,"
                    "'LENGTH TO READ TWO DATES: 36 BYTES',/)",
                    static_cast<long long>(text.size()));
    runprot::EXITRC(2);
  }
}

// The fields of epoch i of text (year, month, day, hour, minute, second); a
// field that is not a number is reported and ends the run.
std::array<int, 6> epochFields(std::string_view text, int i) {
  std::array<int, 6> f{};
  auto& [year, month, dayNum, hour, minute, second] = f;
  const std::string_view fields = text.substr(19 * static_cast<std::size_t>(i), 17);
  // Windows of plain digits, as PTSOLV writes them, are taken in one word
  // test; a blank or signed field goes the longer way.
  if (!detail::digitEpochFields(fields, f) && !detail::quickEpochFields(fields, f) &&
      textrec::getRec(fields, "(I2,1X,I2,1X,I2,1X,I2,1X,I2,1X,I2)", year, month, dayNum, hour,
                      minute, second) != textrec::RecStatus::ok) {
    textrec::putRec(runprot::errLfn, "(/,A,/,16X,A,A,/)",
                    " *** SR STRTIM: WRONG DATE/TIME FIELD(S) IN STRING",
                    "STRING: ", textrec::trimmed(text));
    runprot::EXITRC(2);
  }
  return f;
}

}  // namespace

namespace {

// The parts of a day that the two-digit fields of an hour, a minute and a
// second stand for, divided once here: an outlier table asks for two epochs
// per line, and each would divide three times. The quotients are the same
// ones the division of each field gives.
struct DayParts {
  std::array<double, 100> hour{};
  std::array<double, 100> minute{};
  std::array<double, 100> second{};
  DayParts() {
    for (int i = 0; i < 100; ++i) {
      hour[static_cast<std::size_t>(i)] = i / 24.0;
      minute[static_cast<std::size_t>(i)] = i / 1440.0;
      second[static_cast<std::size_t>(i)] = i / 86400.0;
    }
  }
};

const DayParts dayParts;

// The epoch of fields that are numbers of two digits at most.
double epochFromFields(const std::array<int, 6>& f) {
  const auto [year, month, dayNum, hour, minute, second] = f;
  const double day = dayNum + dayParts.hour[static_cast<std::size_t>(hour)] +
                     dayParts.minute[static_cast<std::size_t>(minute)] +
                     dayParts.second[static_cast<std::size_t>(second)];
  return CAL2MJD(YEAR4(year), month, day);
}

}  // namespace

void STRTIM(int n, std::string_view text, double* epochs) {
  if (n < 1) return;
  // The window of an outlier table line, plain digits: read straight, each
  // epoch's fields going from the words to the epoch without a stop.
  if (n == 2 && detail::digitWindow(text)) {
    for (std::size_t i = 0; i < 2; ++i) {
      std::array<int, 6> f;
      detail::windowEpochFields(text, i, f);
      epochs[i] = epochFromFields(f);
    }
    return;
  }
  checkLength(n, text);
  for (int i = 0; i < n; ++i) {
    std::array<int, 6> f{};
    const std::string_view fields = text.substr(19 * static_cast<std::size_t>(i), 17);
    if (detail::digitEpochFields(fields, f) || detail::quickEpochFields(fields, f)) {
      epochs[i] = epochFromFields(f);
      continue;
    }
    const auto [year, month, dayNum, hour, minute, second] = epochFields(text, i);
    const double day = dayNum + hour / 24.0 + minute / 1440.0 + second / 86400.0;
    epochs[i] = CAL2MJD(YEAR4(year), month, day);
  }
}

void detail::checkEpochFieldsSlowly(int n, std::string_view text) {
  if (n < 1) return;
  checkLength(n, text);
  for (int i = 0; i < n; ++i) {
    if (detail::digitEpochText(text.substr(19 * static_cast<std::size_t>(i), 17))) continue;
    epochFields(text, i);
  }
}

void TIMST2(int form, int /*nEpo*/, double epoch, std::string& text, const Timst2Opts& opts) {
  text.assign(text.size(), ' ');
  if (noEpoch(epoch)) return;

  const std::size_t length = text.size();
  if (form == 1 || form == 2) {
    if (length < 19) tooShort("The result string is too short.", length, 19);
  } else if (form == 3) {
    if (!opts.decimals) missingDecimals("(/,A,A,2(/,16X,A),/)");
    if (*opts.decimals < 0 || *opts.decimals > maxDecimals) badDecimals(*opts.decimals);
    if (static_cast<long long>(length) < *opts.decimals + 20LL) {
      tooShort("The result string is too short.", length, *opts.decimals + 20);
    }
  } else {
    unknownForm(form);
  }

  // The guard keeps an epoch a hair below a full second from showing as the
  // second before. Forms 1 and 2 take any number of decimals, so the power is
  // formed as a real.
  const double guard =
      opts.decimals ? std::pow(10.0, -(static_cast<double>(*opts.decimals) + 7.0)) : 1.0E-7;
  int year = 0, month = 0;
  double day = 0.0;
  MJD2CAL(epoch + guard, year, month, day);
  // The day number and the seconds go to I descriptors as reals: an epoch
  // far outside the calendar (or not a number) then shows as asterisks
  // instead of a conversion that would not be defined.
  const double dayNum = std::trunc(day);
  char sign = ' ';
  int hours = 0, minutes = 0;
  double seconds = 0.0;
  RADGMS(3, day, sign, hours, minutes, seconds);

  std::string formatted;
  if (form == 1) {
    formatted = textrec::putStr(length, "(I4.4,'-',I2.2,'-',I2.2,I3.2,':',I2.2,':',I2.2)", year,
                                month, dayNum, hours, minutes, std::round(seconds));
  } else if (form == 2) {
    formatted = textrec::putStr(length, "(I4.4,' ',I2.2,' ',I2.2,I3.2,' ',I2.2,' ',I2.2)", year,
                                month, dayNum, hours, minutes, std::round(seconds));
  } else {
    const int d = *opts.decimals;
    const std::string layout = "(I4.4,2(' ',I2.2),2(' ',I2.2),F" +
                               textrec::putStr(2, "(I2.2)", d + 4) + "." +
                               textrec::putStr(2, "(I2.2)", d) + ")";
    formatted = textrec::putStr(length, layout, year, month, dayNum, hours, minutes, seconds);
  }
  text = formatted;
}

void TIMST2(int form, int nEpo, const double epochs[2], std::string& text, const Timst2Opts& opts) {
  text.assign(text.size(), ' ');
  if (epochs[0] == 0.0 && epochs[1] == 1.0E20) return;

  const std::size_t length = text.size();
  std::size_t part = 19;
  Timst2Opts each;
  if (form == 1 || form == 2) {
    if (length < 40) tooShort("The result string is too short.", length, 40);
  } else if (form == 3) {
    if (!opts.decimals) missingDecimals("(/,A,A,2(/,8X,A),/)");
    const int d = *opts.decimals;
    if (d < 0 || d > maxDecimals) badDecimals(d);
    if (static_cast<long long>(length) < 2LL * d + 42) {
      tooShort("The result string is too short:", length, 2 * d + 42);
    }
    part = static_cast<std::size_t>(d + 20);
    each.decimals = d;
  } else {
    unknownForm(form);
  }

  std::string piece(part, ' ');
  for (int k = 0; k < 2; ++k) {
    TIMST2(form, nEpo, epochs[k], piece, each);
    text.replace(static_cast<std::size_t>(k) * (part + 2), part, piece);
  }
}

}  // namespace timeutil
