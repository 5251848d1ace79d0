// Free-format reading and writing: values separated by blanks or commas on
// reading; one leading blank per record and 79-character records on writing.
#pragma once

#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "textrec/values.h"

namespace textrec {

// Reads the targets in order from a text free-format. A slash ends the reading
// and leaves the remaining targets unchanged; an empty item between two commas
// leaves its target unchanged. Running out of text before every target has a
// value is eof; a value that does not convert is error.
RecStatus listReadV(std::string_view text, std::span<const Tgt> tgts);

template <class... T>
RecStatus listRead(std::string_view text, T&... t) {
  const Tgt tgts[] = {Tgt(t)...};
  return listReadV(text, std::span<const Tgt>(tgts, sizeof...(T)));
}

// Whether a free-format read of one value takes the whole text: true when,
// edge blanks aside, it holds no separator (blank, comma, slash) and no
// repeat count ("2*"), so that nothing of it is left unread. "3,5" reads
// as 3 and is not whole.
bool listReadsWhole(std::string_view text);

// The records that a free-format write of the values produces.
std::vector<std::string> listRecords(std::span<const Val> vals);

// Writes the values free-format to the unit on lfn.
void listWriteV(int lfn, std::span<const Val> vals);

template <class... T>
void listWrite(int lfn, const T&... v) {
  const Val vals[] = {Val(v)..., Val(0)};
  listWriteV(lfn, std::span<const Val>(vals, sizeof...(T)));
}

// A free-format write into a text field of len characters.
std::string listWriteStrV(std::size_t len, std::span<const Val> vals);

template <class... T>
std::string listWriteStr(std::size_t len, const T&... v) {
  const Val vals[] = {Val(v)..., Val(0)};
  return listWriteStrV(len, std::span<const Val>(vals, sizeof...(T)));
}

}  // namespace textrec
