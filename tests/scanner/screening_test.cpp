/*
 * Tests the screening of scanned stations, its warnings, the BAD and OK lists, and the closing
 * summary. Stations are built directly with staticStation and added to the table by add.
 * screenAndSummarise runs the steps in the order the code needs: open the lists, screen, close,
 * commit, then summarise, and returns all output lines. The kinematic summary is tested on its
 * own.
 */
#include "scanner/screening.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "files/outputregister.h"
#include "scan_fixture.h"
#include "scanner/resultlists.h"
#include "scanner/state.h"
#include "textrec/unit.h"

namespace {

using namespace scantest;
using scanner::Station;

const std::string blank16(16, ' ');

// Builds an entry with rmsMin left at its default, so the entry is not kinematic.
Station staticStation(const std::string& name, double rms, double badObs, int nOut = 0) {
  Station s;
  s.staNam = textrec::fit(name, 16);
  s.staFil = textrec::fit(name + "0010.CZH", 32);
  s.rms = rms;
  s.badObs = badObs;
  s.nOut = nOut;
  return s;
}

class ScreeningTest : public ScanFixture {
 protected:
  static void add(const Station& s) {
    ++scanner::nSta;
    scanner::sta(scanner::nSta) = s;
  }
  std::vector<std::string> screenAndSummarise() {
    scanner::openResultLists();
    scanner::screenStations();
    scanner::closeResultLists();
    EXPECT_TRUE(files::commitOutputs(" *** TEST: "));
    scanner::closingSummary();
    return outLines();
  }
};

// Only KINA has a nonzero rmsMin, so STAT is left out. The overflow value prints as 99999.99.
TEST_F(ScreeningTest, KinematicSummaryListsOnlyKinematicStations) {
  Station k = staticStation("KINA", 1.25, 10.0);
  k.rmsMin = 0.52;
  k.rmsMax = 99999.9921875;
  k.nEpo = 2880;
  k.nFew = 3;
  k.nSing = 1;
  add(staticStation("STAT", 0.5, 1.0));
  add(k);
  scanner::kinematicSummary();
  EXPECT_EQ(
      outLines(),
      (std::vector<std::string>{
          "", " SUMMARY FOR KINEMATIC SOLUTIONS:", " -------------------------------",
          "                     RMS OF EPOCH SOLUTION (M)           NUMBER OF EPOCHS",
          " STATION NAME         MEAN      MIN      MAX         TOTAL   FEW OBS   SINGULAR", "",
          " KINA                   1.25     0.52 99999.99        2880         3         1"}));
}

TEST_F(ScreeningTest, NoKinematicStationWritesNothing) {
  add(staticStation("STAT", 0.5, 1.0));
  scanner::kinematicSummary();
  EXPECT_TRUE(outLines().empty());
}

// The summary still prints with 0 files and a blank station name.
TEST_F(ScreeningTest, NoStationAtAll) {
  EXPECT_EQ(
      screenAndSummarise(),
      (std::vector<std::string>{"", "   0 FILES, MAX. RMS:    0.00 M FOR STATION: " + blank16}));
}

// rms 1.0E20 marks missing results. That rms is left out of the maximum, which stays 0.00.
TEST_F(ScreeningTest, StationsWithoutResultsAreRejected) {
  add(staticStation("NORS", 1.0E20, 100.0));
  EXPECT_EQ(screenAndSummarise(),
            (std::vector<std::string>{
                "", " ### PG PTSCAN: NO RESULTS ARE AVAILABLE FOR STATION: NORS            ",
                "                FILE: NORS0010.CZH                    ", "",
                "   1 FILES, MAX. RMS:    0.00 M FOR STATION: NORS            "}));
}

// For each station in turn, rms above rmsLim rejects. Otherwise, 50 % bad or more together with at
// least linOut OUT lines rejects. A second pass then warns for each station above 50 %, including
// ABOVE and MANYBAD. For the maxima, ties keep the first station, so ABOVE wins over TIE.
TEST_F(ScreeningTest, RulesInOrderAndClosingSummary) {
  scanner::rmsLim = 2.0;
  scanner::linOut = 3;
  add(staticStation("EQUAL", 2.0, 10.0));       // rms equal to the limit: accepted
  add(staticStation("ABOVE", 2.01, 80.0, 9));   // rule 2 decides before rule 3
  add(staticStation("HALF", 1.0, 50.0, 3));     // rule 3 at both limits
  add(staticStation("MANYBAD", 1.5, 80.0, 2));  // too few OUT lines: accepted
  add(staticStation("TIE", 2.01, 0.0));
  EXPECT_EQ(screenAndSummarise(),
            (std::vector<std::string>{
                "",
                " ### PG PTSCAN: RMS LARGER THAN    2.00 M FOR STATION: ABOVE           ",
                "                FILE: ABOVE0010.CZH                   ",
                "                RMS :     2.01 M",
                "",
                " ### PG PTSCAN: IN CASE OF BAD OBSERVATIONS > 50.0% NUMBER OF",
                "                \"OUT\" LINES LARGER THAN    3 FOR STATION: HALF            ",
                "                FILE : HALF0010.CZH                    ",
                "                LINES:      3",
                "",
                " ### PG PTSCAN: RMS LARGER THAN    2.00 M FOR STATION: TIE             ",
                "                FILE: TIE0010.CZH                     ",
                "                RMS :     2.01 M",
                "",
                " ### PG PTSCAN: NUMBER OF BAD OBS LARGER THAN 50% FOR STATION: ABOVE           ",
                "                FILE   : ABOVE0010.CZH                   ",
                "                BAD OBS:    80.00 %",
                "",
                " ### PG PTSCAN: NUMBER OF BAD OBS LARGER THAN 50% FOR STATION: MANYBAD         ",
                "                FILE   : MANYBAD0010.CZH                 ",
                "                BAD OBS:    80.00 %",
                "",
                "   5 FILES, MAX. RMS:    2.01 M FOR STATION: ABOVE           ",
                "            MAX. BAD:   80.00 % FOR STATION: ABOVE           ",
            }));
}

// With no rms or line limits set, BIG is accepted despite rms 55 and 500 OUT lines. With no
// directories set, the list lines carry no prefix.
TEST_F(ScreeningTest, WithoutLimitsOnlyMissingResultsReject) {
  add(staticStation("BIG", 55.0, 90.0, 500));
  add(staticStation("NORS", 1.0E20, 100.0));
  scanner::filBad = textrec::fit("BAD.LST", 32);
  scanner::filOk = textrec::fit("OK.LST", 32);
  scanner::extNam = {"CZH", "CZO", "PZH", "PZO"};
  screenAndSummarise();
  EXPECT_EQ(readLines("BAD.LST"), (std::vector<std::string>{" NORS0010.CZH", " NORS0010.CZO"}));
  EXPECT_EQ(readLines("OK.LST"), (std::vector<std::string>{" BIG0010.CZH"}));
}

}  // namespace
