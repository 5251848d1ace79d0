// Passing over a run of lines by one column at the speed of a block search:
// a scan that acts on a line only by what stands in one column, and finds
// a blank or a digit there on nearly every line (the residuals of a static
// solution, in column 2), has those lines passed here many at a time, and
// looks at the rest itself.
#pragma once

#include <cstddef>

namespace textrec::detail {

// What a pass over a run of lines hands back (this one, and the others
// that LineSource::passLines takes).
struct LinesPassed {
  const char* next;  // the start of the first line not passed
  int lines;         // the lines passed
};

// Passes over the lines from cur, which starts a line, that end before end
// and whose column col holds a blank or a digit (or that have fewer than
// col columns), at most max of them. It may stop earlier: before a block of
// lines in which any line fails the test, close to end, or on a processor
// without the block instructions it uses (blockMasksAvailable() in
// textrec/blockmasks.h; there it passes none); the scan takes the lines
// from next on itself.
LinesPassed passPlainLines(const char* cur, const char* end, std::size_t col, int max);

}  // namespace textrec::detail
