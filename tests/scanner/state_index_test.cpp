// The look-ups of the station table and of the event register go through
// indexes; these tests hold them against the plain first-match search of the
// lists, over random campaigns whose names repeat, whose epoch lines merge
// into earlier entries (in the same file and across files) and whose
// statistics lines make entries kinematic or leave them static.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <random>
#include <string>
#include <type_traits>
#include <vector>

#include "scan_fixture.h"
#include "scanner/reader.h"
#include "scanner/satevents.h"
#include "scanner/state.h"
#include "textrec/fixtext.h"
#include "textrec/unit.h"

namespace {

using namespace scantest;
using scanner::nSta;
using scanner::sta;

const std::vector<std::string> pool = {"AAAA", "BBBB", "CCCC", "DDDD", "AAAA 12345M001", "E"};

int linearFind(const std::string& name, bool kinematicOnly) {
  for (int i = 1; i <= nSta; ++i) {
    if (kinematicOnly && sta(i).rmsMin == 0.0) continue;
    if (textrec::eqPadded(sta(i).staNam, textrec::fit(name, 16))) return i;
  }
  return 0;
}

class StateIndexTest : public ScanFixture {
 protected:
  // A file of random static stations, then random runs of epoch lines, each
  // run closed by statistics that make it kinematic or not.
  std::vector<std::string> randomFile(std::mt19937& rng) {
    auto pick = [&] { return pool[rng() % pool.size()]; };
    std::vector<std::string> lines;
    for (int k = static_cast<int>(rng() % 4); k > 0; --k) {
      lines.push_back(stationLine(pick(), "F.CZH"));
    }
    lines.push_back(epochHeader());
    for (int run = static_cast<int>(rng() % 5); run > 0; --run) {
      const std::string name = pick();
      for (int e = 1 + static_cast<int>(rng() % 3); e > 0; --e) {
        lines.push_back(epochLine(e, name, 1, 8, true));
      }
      const std::vector<std::string> stats = statLines(rng() % 3 == 0 ? "0.00" : "0.25", "1", "1");
      lines.insert(lines.end(), stats.begin(), stats.end());
    }
    return lines;
  }
};

TEST_F(StateIndexTest, StationLookUpsGiveTheFirstMatchOfALinearSearch) {
  std::mt19937 rng(20131209);
  for (int campaign = 0; campaign < 40; ++campaign) {
    scanner::resetScanState();
    for (int file = 0; file < 6; ++file) {
      scan(randomFile(rng), "F" + std::to_string(file) + ".OUT");
      for (const std::string& name : pool) {
        ASSERT_EQ(scanner::findStation(name), linearFind(name, false))
            << name << " in campaign " << campaign << ", file " << file;
        ASSERT_EQ(scanner::findKinematicStation(name), linearFind(name, true))
            << name << " in campaign " << campaign << ", file " << file;
      }
    }
  }
}

TEST_F(StateIndexTest, KinematicStationLineNamesTheFirstKinematicEntry) {
  // AAAA static, then AAAA kinematic twice (the first merged from two epoch
  // lines) with BBBB between them, whose rmsMin 0.00 leaves it static: the
  // station lines reach entry 3 and none.
  auto stats = [](const std::string& mn) { return statLines(mn, "1", "1"); };
  scan(cat(stationLine("AAAA", "S.CZH"), stationLine("CCCC", "C.CZH"), epochHeader(),
           epochLine(1, "AAAA", 0, 8, true), epochLine(2, "AAAA", 0, 8, true), stats("0.30"),
           epochLine(1, "BBBB", 0, 8, true), stats("0.00"), epochLine(3, "AAAA", 0, 8, true),
           stats("0.40"), stationLine("AAAA", "K.CZH"), stationLine("BBBB", "B.CZH")),
       "K.OUT");
  ASSERT_EQ(nSta, 5);
  EXPECT_EQ(sta(1).staFil, textrec::fit("S.CZH", 32));
  EXPECT_EQ(sta(3).staFil, textrec::fit("K.CZH", 32));
  EXPECT_TRUE(textrec::isBlank(sta(4).staFil));
  EXPECT_TRUE(textrec::isBlank(sta(5).staFil));
}

TEST(StaNamesTest, FindsWhatALinearSearchFinds) {
  // Enough names to grow the pool several times, lists that share names,
  // and names that differ only beyond column 16 or in trailing blanks,
  // which are one name.
  std::array<scanner::StaNames, 2> lists;
  std::array<std::vector<std::string>, 2> all;
  for (int i = 0; i < 3000; ++i) {
    const std::string name = "S" + std::to_string(i * 7919 % 100000);
    const std::size_t l = i % 3 == 0 ? 1 : 0;
    const bool known =
        std::find(all[l].begin(), all[l].end(), textrec::fit(name, 16)) != all[l].end();
    ASSERT_EQ(lists[l].contains(name), known) << name;
    ASSERT_EQ(lists[l].add(name), !known) << name;
    if (!known) all[l].push_back(textrec::fit(name, 16));
  }
  for (std::size_t l = 0; l < lists.size(); ++l) {
    ASSERT_EQ(lists[l].size(), all[l].size());
    for (std::size_t i = 0; i < all[l].size(); ++i) {
      ASSERT_EQ(lists[l][i], all[l][i]);
      ASSERT_TRUE(lists[l].contains(textrec::trimmed(all[l][i])));
      ASSERT_FALSE(lists[l].add(all[l][i]));
    }
  }
  EXPECT_FALSE(lists[0].contains("S999999"));
  EXPECT_FALSE(lists[1].contains(lists[0][0])) << "a name of another list";
  EXPECT_TRUE(lists[0].add("ABCDEFGHIJKLMNOPQ"));
  EXPECT_TRUE(lists[0].contains("ABCDEFGHIJKLMNOPZ"));
  EXPECT_FALSE(lists[0].contains("ABCDEFGHIJKLMNO"));
  lists[0].clear();
  EXPECT_EQ(lists[0].size(), 0u);
  EXPECT_FALSE(lists[0].contains("S0"));
  EXPECT_TRUE(lists[0].add("S0"));
  EXPECT_EQ(lists[0].size(), 1u);
}

}  // namespace
