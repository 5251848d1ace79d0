// A layout string parsed once into a flat list of descriptors. Groups stay
// as bracket pairs so that the walker can repeat them and revert to the last
// top-level one; repeat counts on single descriptors are expanded here.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace textrec::detail {

enum class Op : std::uint8_t {
  lit,         // quoted text
  skip,        // nX
  slash,       // end of record
  a,           // A or Aw
  i,           // Iw or Iw.m
  f,           // Fw.d
  e,           // Ew.d
  groupStart,  // n( ; count = n, link = index of the matching groupEnd
  groupEnd,    // )  ; link = index of the matching groupStart
};

struct Desc {
  Op op;
  int w = -1;  // width; -1 when absent (plain A)
  int d = -1;  // decimals of F/E, minimum digits of I; -1 when absent
  int count = 1;
  int link = -1;
  std::uint32_t litOff = 0;  // literal text in Layout::pool
  std::uint32_t litLen = 0;
};

inline bool isData(Op op) {
  return op == Op::a || op == Op::i || op == Op::f || op == Op::e;
}

constexpr int kMaxGroupDepth = 16;

// One data descriptor of a reading layout, with the columns to skip before
// it (literals and nX in between).
struct ReadStep {
  std::size_t skip = 0;
  Desc desc;
};

struct Layout {
  std::vector<Desc> items;
  // The data descriptors of the first record, groups unrolled, so that a
  // one-record read needs no walk; empty with readPlanFull false when the
  // unrolled list would be long.
  std::vector<ReadStep> readPlan;
  bool readPlanFull = false;
  std::string pool;            // literal texts, un-escaped
  int revertTo = 0;            // where a layout that runs out of descriptors resumes
  bool hasData = false;        // any data descriptor at all
  bool revertHasData = false;  // a data descriptor from revertTo on
  bool singleA = false;        // the layout is "(A)"

  std::string_view literal(const Desc& d) const {
    return std::string_view(pool).substr(d.litOff, d.litLen);
  }
};

// Parses a layout; a malformed one throws std::logic_error (layouts are
// constants of the program, so this is a programming error).
Layout parseLayout(std::string_view text);

// The parsed layout for a layout string, parsed on first use and kept for the
// rest of the process.
const Layout& cachedLayout(std::string_view text);

}  // namespace textrec::detail
