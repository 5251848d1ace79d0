/*
 * Steps through a parsed layout's flat descriptor list, pushing a frame at each group start and
 * jumping back at its end until the count runs out; revert restarts at the layout's reversion
 * point with no open groups.
 */
#include "textrec/layout_walk.h"

namespace textrec::detail {

const Desc* LayoutWalker::next() {
  const int n = static_cast<int>(l_.items.size());
  while (pc_ < n) {
    const Desc& d = l_.items[static_cast<std::size_t>(pc_)];
    if (d.op == Op::groupStart) {
      // The pass now starting is the first, so a count of 3 leaves 2 jumps back.
      stack_[static_cast<std::size_t>(depth_++)] = Frame{pc_, d.count - 1};
      ++pc_;
      continue;
    }
    if (d.op == Op::groupEnd) {
      Frame& f = stack_[static_cast<std::size_t>(depth_ - 1)];
      if (f.remaining > 0) {
        --f.remaining;
        pc_ = f.start + 1;
      } else {
        --depth_;
        ++pc_;
      }
      continue;
    }
    ++pc_;
    return &d;
  }
  return nullptr;
}

bool LayoutWalker::revert() {
  if (!l_.revertHasData) return false;
  pc_ = l_.revertTo;
  // Open frames are dropped, since the walk restarts from the reversion point.
  depth_ = 0;
  return true;
}

}  // namespace textrec::detail
