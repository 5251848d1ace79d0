// Record layouts: a layout string such as "(/,A,A,2(/,16X,A),/)" turns values
// into records and records into values.
#pragma once

#include <algorithm>
#include <cstring>
#include <initializer_list>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "textrec/fast_read.h"
#include "textrec/layout_parse.h"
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

// A reading layout compiled once, for a record read many times: the data
// descriptors of its first record as steps of (first column, width,
// conversion), run over a Line without a look-up of the layout. It reads
// exactly as getRec with the same layout string does. With targets named at
// compile time, each step converts straight into its target.
class ReadPlan {
 public:
  explicit ReadPlan(std::string_view layout);

  RecStatus readV(const Line& rec, std::span<const Tgt> tgts) const;

  template <class... T>
  RecStatus read(const Line& rec, T&... t) const {
    if (!direct_ || sizeof...(T) > steps_.size()) {
      const Tgt tgts[] = {Tgt(t)...};
      return readV(rec, std::span<const Tgt>(tgts, sizeof...(T)));
    }
    const std::string_view r = rec.view();
    std::size_t k = 0;
    RecStatus st = RecStatus::ok;
    // Target after target, stopping at the first that fails.
    (void)((st = readOne(r, steps_[k++], t), st == RecStatus::ok) && ...);
    return st;
  }

 private:
  struct Step {
    std::size_t col = 0;  // first column, counted from 0
    std::size_t w = 0;
    detail::Desc desc;
  };

  static std::string_view field(std::string_view rec, const Step& s) {
    if (s.col >= rec.size()) return {};
    return std::string_view(rec.data() + s.col, std::min(s.w, rec.size() - s.col));
  }
  static RecStatus readOne(std::string_view rec, const Step& s, int& v) {
    if (s.desc.op == detail::Op::i && s.w <= 9) {  // any 9 columns fit an int
      const std::string_view f = field(rec, s);
      long long n = 0;
      if (detail::convertI(f, n) != RecStatus::ok) return RecStatus::error;
      v = static_cast<int>(n);
      return RecStatus::ok;
    }
    return readOther(rec, s, Tgt(v));
  }
  static RecStatus readOne(std::string_view rec, const Step& s, std::string& v) {
    // A text of the target's own length: its characters, blank-padded.
    if (s.desc.op == detail::Op::a && s.w == v.size()) {
      const std::string_view f = field(rec, s);
      if (!f.empty()) std::memcpy(v.data(), f.data(), f.size());
      if (f.size() < s.w) std::memset(v.data() + f.size(), ' ', s.w - f.size());
      return RecStatus::ok;
    }
    return readOther(rec, s, Tgt(v));
  }
  static RecStatus readOne(std::string_view rec, const Step& s, double& v) {
    return readOther(rec, s, Tgt(v));
  }
  static RecStatus readOther(std::string_view rec, const Step& s, const Tgt& t);

  const detail::Layout* layout_;
  std::vector<Step> steps_;
  bool direct_ = false;  // every step has its fixed columns
};

namespace detail {
// The same read as getRecV, walking the layout descriptor by descriptor with
// the general conversions only: the reference that the plans and their quick
// conversions are held to.
RecStatus getRecWalkV(std::string_view rec, std::string_view layout, std::span<const Tgt> tgts);
}  // namespace detail

}  // namespace textrec
