// The verdict on reading large files ahead by the scan's pace: the first
// file is read ahead and not counted, then two files each way in the order
// plain, ahead, ahead, plain, then the faster way with a file read the
// other way after 8 files, and after twice as many each time such a probe
// comes out slower, up to 32.
#include "textrec/pace_verdict.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using textrec::detail::PaceVerdict;

// The answers for files in a row of 1 MB each, each noted with the scan's
// time per byte of the way it was read (in ns).
std::string answers(PaceVerdict& v, int files, double aheadNsPerByte, double plainNsPerByte) {
  std::string out;
  for (int f = 0; f < files; ++f) {
    const bool ahead = v.readNextAhead();
    out += ahead ? 'A' : 'p';
    const double pace = ahead ? aheadNsPerByte : plainNsPerByte;
    v.note(ahead, static_cast<std::int64_t>(pace * 1e6), 1000000);
  }
  return out;
}

TEST(PaceVerdict, ReadsTheFasterWay) {
  struct Case {
    const char* name;
    double aheadPace;
    double plainPace;
    std::string want;
  };
  // The probes come at files 13, 29 and 61.
  const std::string aheadFaster =
      "ApAAp"
      "AAAAAAAp"
      "AAAAAAAAAAAAAAAp"
      "AAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAp"
      "AAA";
  const std::string plainFaster =
      "ApAAp"
      "pppppppA"
      "pppppppppppppppA"
      "pppppppppppppppppppppppppppppppA"
      "ppp";
  const std::vector<Case> cases = {
      {"reading ahead is faster", 0.30, 0.33, aheadFaster},
      {"reading plainly is faster", 0.33, 0.30, plainFaster},
      // The thread is not started for nothing.
      {"equal paces read plainly", 0.30, 0.30, plainFaster},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    PaceVerdict v;
    EXPECT_EQ(answers(v, 64, c.aheadPace, c.plainPace), c.want);
  }
}

// The first file read ahead pays for the start of the thread: however
// slow it was, it does not count against reading ahead.
TEST(PaceVerdict, FirstFileIsNotCounted) {
  PaceVerdict v;
  EXPECT_TRUE(v.readNextAhead());
  v.note(true, 50'000'000, 1'000'000);
  EXPECT_EQ(answers(v, 14, 0.30, 0.33), "pAApAAAAAAApAA");
}

// A file cut short or rewound is not noted: the first measure goes on in
// its order all the same. Without any measure the files are read plainly;
// with a measure of one way only, that way is taken, and the other is
// still probed in its turn.
TEST(PaceVerdict, FilesNotNotedDoNotDecide) {
  PaceVerdict v;
  std::string out;
  for (int f = 0; f < 9; ++f) out += v.readNextAhead() ? 'A' : 'p';
  EXPECT_EQ(out, "ApAAppppp");
  v.note(true, 1, 1);  // the first file read ahead, not counted
  v.note(true, 300'000, 1'000'000);
  out.clear();
  for (int f = 0; f < 6; ++f) out += v.readNextAhead() ? 'A' : 'p';
  EXPECT_EQ(out, "AAApAA");
}

// The files of a row of answers that are read otherwise than the last one.
std::vector<int> otherWay(const std::string& answers) {
  std::vector<int> at;
  for (std::size_t i = 0; i < answers.size(); ++i) {
    if (answers[i] != answers.back()) at.push_back(static_cast<int>(i));
  }
  return at;
}

// The measure weighs the newer files more: a machine on which reading
// ahead paid long turns against it at once, as the files read ahead show
// it; and back again within a few dozen files once it pays again, as the
// probes show it: the first that comes out faster brings the next ones
// every 8 files.
TEST(PaceVerdict, TurnsWhenTheMachineChanges) {
  PaceVerdict v;
  const std::string first = answers(v, 200, 0.30, 0.33);
  EXPECT_EQ(otherWay(first), (std::vector<int>{1, 4, 12, 28, 60, 92, 124, 156, 188})) << first;
  const std::string slower = answers(v, 120, 0.45, 0.33);
  // Its probes still come out slower: 32 files apart.
  EXPECT_EQ(otherWay(slower), (std::vector<int>{0, 20, 52, 84, 116})) << slower;
  const std::string again = answers(v, 120, 0.30, 0.33);
  EXPECT_EQ(again.find("AAAAA"), std::size_t{52}) << again;
  // After the turn the probes of plain reads come out slower again.
  EXPECT_EQ(again.substr(52).find('p'), std::size_t{8}) << again;
  EXPECT_EQ(otherWay(again.substr(52)), (std::vector<int>{8, 24, 56})) << again;
}

}  // namespace
