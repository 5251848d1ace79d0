// The verdict on reading ahead: files are read ahead while the blocks
// measured so far took longer to read than the scan spent handing them
// over; after a verdict against it, files are read plainly for a while and
// then measured afresh.
#include "textrec/ahead_verdict.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using textrec::detail::AheadVerdict;

// The answers to readNextAhead for files in a row, each file read ahead
// adding its blocks (read and cost per block in microseconds).
std::string answers(AheadVerdict& v, int files, int blocksPerFile, int readUs, int costUs) {
  std::string out;
  for (int f = 0; f < files; ++f) {
    const bool ahead = v.readNextAhead();
    out += ahead ? 'A' : 'p';
    if (!ahead) continue;
    for (int b = 0; b < blocksPerFile; ++b) v.note(readUs * 1000, costUs * 1000);
  }
  return out;
}

TEST(AheadVerdict, ReadsAheadWhileItPays) {
  struct Case {
    const char* name;
    int blocksPerFile;
    int readUs;
    int costUs;
    const char* want;
  };
  const std::vector<Case> cases = {
      {"the hand-overs cost less than the reads", 10, 45, 10, "AAAAAAAAAAAAAAAAAAAA"},
      // The first file is not counted, the next two make the blocks to be
      // trusted; then seven files plainly, one measured afresh (with too few
      // blocks for a verdict, so the next one too), and plainly again.
      {"the hand-overs cost more than the reads", 10, 45, 60, "AAApppppppAApppppppA"},
      {"equal costs do not pay", 10, 45, 45, "AAApppppppAApppppppA"},
      {"a file of many blocks is a verdict of its own", 40, 45, 60, "AApppppppApppppppApp"},
      {"too few blocks for any verdict", 1, 45, 60, "AAAAAAAAAAAAAAAAAppp"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    AheadVerdict v;
    EXPECT_EQ(answers(v, 20, c.blocksPerFile, c.readUs, c.costUs), c.want);
  }
}

// A long measure weighs the newer blocks more: a machine that became busy
// turns the verdict within a few dozen blocks, however long reading ahead
// paid before.
// The first file read ahead in the run pays for the start of the thread:
// however much its hand-overs cost, they do not count.
TEST(AheadVerdict, FirstFileIsNotCounted) {
  AheadVerdict v;
  EXPECT_EQ(answers(v, 1, 40, 45, 5000), "A");
  EXPECT_EQ(answers(v, 5, 10, 45, 10), "AAAAA");
}

TEST(AheadVerdict, TurnsWhenTheMachineChanges) {
  AheadVerdict v;
  EXPECT_EQ(answers(v, 100, 10, 45, 10), std::string(100, 'A'));
  EXPECT_EQ(answers(v, 12, 10, 45, 200), "ApppppppAApp");
}

}  // namespace
