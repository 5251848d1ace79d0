// Copies the lines of another program into one unit by the hundred thousand:
// a table whose every line goes to the program output.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string_view>

#include "textrec/unit.h"

namespace textrec {

namespace detail {

// Counts the look-ups of units in the table (textrec/unit_state.h).
extern std::uint64_t unitsTouched;

// What a RecordCopier of any width keeps: the unit, and its write buffer as
// it was found when the count of touches was taken.
class CopierBase {
 public:
  // The write buffer of a unit and its count of bytes.
  struct Spot {
    char* data = nullptr;
    std::size_t* size = nullptr;
  };

 protected:
  explicit CopierBase(int lfn) : lfn_(lfn) {}
  bool armed() const { return armedAt_ == unitsTouched && lfn_ != messageLfn; }
  // Through copyRecord; then the unit is looked at again.
  void copySlowly(std::string_view text, std::size_t width);

  static constexpr std::uint64_t notArmed = ~std::uint64_t{0};
  int lfn_;
  Spot spot_;
  std::uint64_t armedAt_ = notArmed;  // the count of touches when spot_ was taken
};

}  // namespace detail

// Writes each text blank-padded to width characters as one record, exactly
// as copyRecord writes it inside a TapPause: no watcher sees the lines,
// which are no messages of this run. The unit's state is looked at once and
// trusted for as long as nobody asks the table for any unit; until then a
// record of width characters that fits into the unit's buffer costs the
// move of its bytes, of a length known when compiled. A record of another
// length, one that does not fit, and every record after somebody has
// touched the table go through copyRecord, which also flushes the message
// unit at each record.
template <std::size_t width>
class RecordCopier : detail::CopierBase {
 public:
  explicit RecordCopier(int lfn) : CopierBase(lfn) {}

  void copy(std::string_view text) {
    if (armed() && text.size() == width && *spot_.size + width < unitBufferSize) [[likely]] {
      char* end = spot_.data + *spot_.size;
      std::memcpy(end, text.data(), width);
      end[width] = '\n';
      *spot_.size += width + 1;
      return;
    }
    copySlowly(text, width);
  }
};

}  // namespace textrec
