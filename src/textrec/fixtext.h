// Fixed-length text fields: every name and line of the system has a declared
// length and is padded with blanks. These helpers are the one place where that
// padding, trimming and comparing is done.
#pragma once

#include <cstddef>
#include <cstring>
#include <string>
#include <string_view>

namespace textrec {

// The text cut or blank-padded to exactly len characters.
std::string fit(std::string_view s, std::size_t len);

// Assigns s to the field, cut or padded to the field's current length.
void assignField(std::string& field, std::string_view s);

// Makes field exactly len characters long, holding s cut or blank-padded,
// in the storage the field already has when it is large enough: a list of
// values that is filled again allocates nothing.
void setField(std::string& field, std::string_view s, std::size_t len);

// Length without trailing blanks (0 for an all-blank text).
std::size_t trimLen(std::string_view s);

// The text without its trailing blanks.
std::string_view trimmed(std::string_view s);

// The text without leading and trailing blanks.
std::string_view stripped(std::string_view s);

// True when the text holds nothing but blanks.
bool isBlank(std::string_view s);

namespace detail {
bool eqPaddedUnequal(std::string_view a, std::string_view b);
}

// Compares as if the shorter text were padded with blanks. Inline for texts
// of one length, as the names in a table are.
inline bool eqPadded(std::string_view a, std::string_view b) {
  // Station names, the most compared, in one fixed-size comparison.
  if (a.size() == 16 && b.size() == 16) return std::memcmp(a.data(), b.data(), 16) == 0;
  if (a.size() == b.size()) return a == b;
  return detail::eqPaddedUnequal(a, b);
}

// Shifts the text left past its leading blanks, keeping its length; an
// all-blank text is left as it is.
void leftAdjust(std::string& s);

// Position (1-based) of the first occurrence of pat in s, 0 when absent.
std::size_t indexOf(std::string_view s, std::string_view pat);

// The 1-based columns from..to of a record, cut short where the record ends
// before column to (records read by readRecord are already padded to their length).
std::string_view cols(std::string_view rec, std::size_t from, std::size_t to);

namespace detail {
bool colsEqPadded(std::string_view rec, std::size_t from, std::string_view text);
}

// True when the 1-based columns from..from+text.size()-1 of rec equal text,
// columns beyond the record counting as blanks. Inline: the reader tests every
// line against a dozen texts, and a record read to its full length needs no
// more than one fixed-size comparison per test.
inline bool colsEq(std::string_view rec, std::size_t from, std::string_view text) {
  if (from >= 1 && from - 1 + text.size() <= rec.size()) {
    return rec.substr(from - 1, text.size()) == text;
  }
  return detail::colsEqPadded(rec, from, text);
}

}  // namespace textrec
