// Walks a parsed layout descriptor by descriptor, repeating groups and
// reverting to the last top-level group when the layout is exhausted.
#pragma once

#include <array>

#include "textrec/layout_parse.h"

namespace textrec::detail {

class LayoutWalker {
 public:
  explicit LayoutWalker(const Layout& layout) : l_(layout) {}

  // The next descriptor other than a group bracket: a literal, nX, "/" or a
  // data descriptor; nullptr at the end of the layout.
  const Desc* next();

  // Resumes at the reversion point after the end of the layout. Returns false
  // when that would never reach a data descriptor again.
  bool revert();

 private:
  struct Frame {
    int start;      // index of the groupStart
    int remaining;  // repetitions still to do after the current one
  };
  const Layout& l_;
  int pc_ = 0;
  int depth_ = 0;
  std::array<Frame, kMaxGroupDepth> stack_{};
};

}  // namespace textrec::detail
