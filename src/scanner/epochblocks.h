// Merging a run of plain epoch lines of one station at the speed of a block
// search: on a processor with the block instructions (textrec/blockmasks.h)
// each line of the two usual lengths is checked and summed with a few looks
// at its bytes; any other line stops the pass and is left to the scan.
#pragma once

#include <string_view>

#include "textrec/plainlines.h"

namespace scanner {

// What the lines passed add up to.
struct EpochSums {
  long long bad = 0;           // the bad observations (all of an epoch without a solution)
  long long obs = 0;           // the observations
  const char* last = nullptr;  // the start of the last line passed
};

// Passes over the lines from cur, which starts a line, that end before end
// and that quickEpochCounts takes for the station name (16 characters),
// at most max of them, adding their counts to sums. Only lines of 41 or 75
// characters (unsolvedEpochLen, solvedEpochLen), ended by a LF or a CR LF,
// whose epoch number and counts are blanks and then digits, each count a
// digit after a blank or a digit, are passed: the pass stops at any other line, close to end, and
// on a processor without the block instructions (there it passes none).
textrec::detail::LinesPassed passEpochLines(const char* cur, const char* end, std::string_view name,
                                            int max, EpochSums& sums);

}  // namespace scanner
