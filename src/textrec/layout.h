// Record layouts: a layout string such as "(/,A,A,2(/,16X,A),/)" turns values
// into records and records into values.
#pragma once

#include <initializer_list>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "textrec/line.h"
#include "textrec/values.h"

namespace textrec {

// The records that a layout writes with the given values, without line ends.
std::vector<std::string> formatRecords(std::string_view layout, std::span<const Val> vals);

// Writes the records of a layout to the unit on lfn.
void putRecV(int lfn, std::string_view layout, std::span<const Val> vals);

template <class... T>
void putRec(int lfn, std::string_view layout, const T&... v) {
  const Val vals[] = {Val(v)..., Val(0)};
  putRecV(lfn, layout, std::span<const Val>(vals, sizeof...(T)));
}

// Writes a layout into a text field of len characters: the first record, cut
// or blank-padded to len.
std::string putStrV(std::size_t len, std::string_view layout, std::span<const Val> vals);

template <class... T>
std::string putStr(std::size_t len, std::string_view layout, const T&... v) {
  const Val vals[] = {Val(v)..., Val(0)};
  return putStrV(len, layout, std::span<const Val>(vals, sizeof...(T)));
}

// Reads values from one record with a layout. Columns beyond the record read
// as blanks. A "/" in a reading layout ends the reading (one record only).
RecStatus getRecV(std::string_view rec, std::string_view layout, std::span<const Tgt> tgts);

template <class... T>
RecStatus getRec(std::string_view rec, std::string_view layout, T&... t) {
  const Tgt tgts[] = {Tgt(t)...};
  return getRecV(rec, layout, std::span<const Tgt>(tgts, sizeof...(T)));
}

namespace detail {
struct Layout;
}

// A reading layout compiled once, for a record read many times: the data
// descriptors of its first record as steps of (columns to skip, width,
// conversion), run over a Line without a look-up of the layout. It reads
// exactly as getRec with the same layout string does.
class ReadPlan {
 public:
  explicit ReadPlan(std::string_view layout);

  RecStatus readV(const Line& rec, std::span<const Tgt> tgts) const;

  template <class... T>
  RecStatus read(const Line& rec, T&... t) const {
    const Tgt tgts[] = {Tgt(t)...};
    return readV(rec, std::span<const Tgt>(tgts, sizeof...(T)));
  }

 private:
  const detail::Layout* layout_;
};

namespace detail {
// The same read as getRecV, walking the layout descriptor by descriptor with
// the general conversions only: the reference that the plans and their quick
// conversions are held to.
RecStatus getRecWalkV(std::string_view rec, std::string_view layout, std::span<const Tgt> tgts);
}  // namespace detail

}  // namespace textrec
