/*
 * Tests the PTSOLV output reader. Each test writes lines as one file, scans it through the
 * fixture, and then checks several results: the station table (nSta, sta), the lines copied to the
 * output channel, the satellite register, and the error channel. Scanned files add to the same
 * scanner state until SetUp runs again. scanToEnd is used wherever the scan may end the whole run.
 * restartFailingRead gives a fresh state in which one read of A.OUT fails with EIO. That lets each
 * loop case check the exit status and error block of its own scan.
 */
#include "scanner/reader.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <string>
#include <vector>

#include "scan_fixture.h"
#include "scanner/state.h"
#include "support/failing_calls.h"
#include "textrec/unit.h"

namespace {

using namespace scantest;
using scanner::nSta;
using scanner::sta;

class ReaderTest : public ScanFixture {
 protected:
  // endStatus yields the exit status when the scan ends the run. value_or turns the case where the
  // scan simply returns into -1, so 1 means the run was stopped and -1 means the scan returned.
  int scanToEnd(const std::vector<std::string>& lines) {
    return endStatus([&] { scan(lines); }).value_or(-1);
  }
  // A fresh scan whose nth read of the PTSOLV file fails (none for 0); its
  // reads hand out one line each.
  void restartFailingRead(int nth) {
    // Gives each loop case a fresh fixture. The read failure is armed only after SetUp, so it
    // applies to the scan that follows.
    TearDown();
    SetUp();
    if (nth > 0) {
      testsupport::failCall(
          {.file = path("A.OUT"), .call = testsupport::Call::read, .nth = nth, .err = EIO});
    }
  }
};

// A station line starts a static entry. Its name is padded to 16 columns and its file name is
// fitted to 32. The bad-observations and rms lines after it fill that entry, and rmsMin stays 0.
// EFGH gets no value lines, so it keeps the defaults 1.0E20 and 100.
TEST_F(ReaderTest, StaticStationTakesItsValuesFromFixedColumns) {
  scan({" PTSOLV OUTPUT", stationLine("ABCD 12345M001", "ABCD0010.CZH"), badObsLine("12.50"),
        rmsLine("1.23"), stationLine("EFGH", "EFGH0010.CZH"), " *** NO RESULTS AVAILABLE ***"});
  ASSERT_EQ(nSta, 2);
  EXPECT_EQ(sta(1).staNam, "ABCD 12345M001  ");
  EXPECT_EQ(sta(1).staFil, textrec::fit("ABCD0010.CZH", 32));
  EXPECT_DOUBLE_EQ(sta(1).badObs, 12.5);
  EXPECT_DOUBLE_EQ(sta(1).rms, 1.23);
  EXPECT_EQ(sta(1).rmsMin, 0.0);
  EXPECT_EQ(sta(2).rms, 1.0E20);
  EXPECT_EQ(sta(2).badObs, 100.0);
}

// The percentage is the summed bad count over the summed observation count. An unsolved epoch
// counts all its observations as bad: (2 + 1 + 6) / (8 + 8 + 6) = 9/22. nEpo holds the last epoch
// number, 7, not the count of lines.
TEST_F(ReaderTest, EpochLinesOfOneStationMergeIntoOneEntry) {
  scan({epochHeader(), epochLine(1, "ABCD", 2, 8, true), epochLine(2, "ABCD", 1, 8, true),
        epochLine(7, "ABCD", 3, 6, false)});
  ASSERT_EQ(nSta, 1);
  EXPECT_DOUBLE_EQ(sta(1).badObs, 9.0 / 22.0 * 100.0);
  EXPECT_EQ(sta(1).nEpo, 7);
}

// A line cut short after the slash continues the entry; its missing count of
// observations and the missing solution mark read as blanks.
TEST_F(ReaderTest, ShortEpochLineContinuesTheEntryWithBlankCounts) {
  // substr(0, 39) keeps the line up to the slash in column 39. The second line therefore adds 0
  // observations and, being unsolved, 0 bad ones. The result is 2/8 = 25 %, and nEpo takes its
  // epoch number 5.
  scan({epochHeader(), epochLine(1, "ABCD", 2, 8, true),
        epochLine(5, "ABCD", 1, 8, true).substr(0, 39)});
  ASSERT_EQ(nSta, 1);
  EXPECT_EQ(sta(1).nEpo, 5);
  EXPECT_DOUBLE_EQ(sta(1).badObs, 25.0);
}

// Only a change of name between consecutive epoch lines opens a new entry. So the second run of A
// is entry 3, with 3/4 = 75 % rather than (1 + 3)/8.
TEST_F(ReaderTest, EpochLinesOfAnotherStationStartNewEntries) {
  scan({epochHeader(), epochLine(1, "A", 1, 4, true), epochLine(1, "B", 2, 4, true),
        epochLine(2, "A", 3, 4, true)});
  ASSERT_EQ(nSta, 3);
  EXPECT_EQ(textrec::trimmed(sta(1).staNam), "A");
  EXPECT_EQ(textrec::trimmed(sta(2).staNam), "B");
  EXPECT_EQ(textrec::trimmed(sta(3).staNam), "A");
  EXPECT_DOUBLE_EQ(sta(3).badObs, 75.0) << "the running sums start anew for a new entry";
}

// The running sums carry over into the next file while the station name stays the same: (1 +
// 3)/(10 + 10) = 20 %, and nEpo takes the later epoch number, 2.
TEST_F(ReaderTest, EpochLinesMergeAcrossFilesWithRunningSums) {
  scan({epochHeader(), epochLine(1, "ABCD", 1, 10, true)}, "A.OUT");
  scan({epochHeader(), epochLine(2, "ABCD", 3, 10, true)}, "B.OUT");
  ASSERT_EQ(nSta, 1);
  EXPECT_DOUBLE_EQ(sta(1).badObs, 20.0);
  EXPECT_EQ(sta(1).nEpo, 2);
}

// With zero observations the entry reads 100 % bad, whether the epoch is marked solved or not.
TEST_F(ReaderTest, EpochWithoutObservationsCountsAsAllBad) {
  scan({epochHeader(), epochLine(1, "ABCD", 0, 0, true), epochLine(1, "EFGH", 0, 0, false)});
  ASSERT_EQ(nSta, 2);
  EXPECT_EQ(sta(1).badObs, 100.0);
  EXPECT_EQ(sta(2).badObs, 100.0);
}

// The MIN line and its two followers set rmsMin, rmsMax and rms of the latest entry. The few and
// singular lines set nFew and nSing.
TEST_F(ReaderTest, StatisticsFewAndSingularLinesFillTheCurrentStation) {
  scan(cat(epochHeader(), epochLine(5, "ABCD", 0, 8, true), statLines("0.52", "3.10", "1.25"),
           fewLine("3"), singLine("2")));
  ASSERT_EQ(nSta, 1);
  EXPECT_DOUBLE_EQ(sta(1).rmsMin, 0.52);
  EXPECT_DOUBLE_EQ(sta(1).rmsMax, 3.10);
  EXPECT_DOUBLE_EQ(sta(1).rms, 1.25);
  EXPECT_EQ(sta(1).nFew, 3);
  EXPECT_EQ(sta(1).nSing, 2);
}

TEST_F(ReaderTest, ValueFieldOfASlashLeavesTheStationsValue) {
  // Free-format reading stops at the slash before it reaches the field.
  scan(cat(epochHeader(), epochLine(5, "ABCD", 0, 8, true), statLines("0.52", "3.10", "1.25"),
           fewLine("3"), singLine("2"), statLines("/", "4.00", "/"), fewLine("/"), singLine("/")));
  // Only the second MAX field, 4.00, is a number. The slashes leave the values from the first set
  // in place.
  ASSERT_EQ(nSta, 1);
  EXPECT_DOUBLE_EQ(sta(1).rmsMin, 0.52);
  EXPECT_DOUBLE_EQ(sta(1).rmsMax, 4.00);
  EXPECT_DOUBLE_EQ(sta(1).rms, 1.25);
  EXPECT_EQ(sta(1).nFew, 3);
  EXPECT_EQ(sta(1).nSing, 2);
}

// An asterisk in the last column of the field marks an overflow, whatever
// the columns before it hold.
TEST_F(ReaderTest, OverflowedStatisticsValueIsTheSinglePrecisionMaximum) {
  // Column 50 holds the asterisk in both fields. That is the case even for "   1.234*", whose
  // other columns hold a number.
  scan(cat(epochHeader(), epochLine(5, "ABCD", 0, 8, true),
           statLines("   1.234*", "*********", "1.25")));
  EXPECT_EQ(sta(1).rmsMin, 99999.9921875);
  EXPECT_EQ(sta(1).rmsMax, 99999.9921875);
  EXPECT_DOUBLE_EQ(sta(1).rms, 1.25);
}

TEST_F(ReaderTest, StatisticsLineFollowersAreNotLookedAtAsOtherLines) {
  // The two lines after "MIN:" give values only, even if they look like
  // epoch lines.
  auto stats = statLines("0.52", "3.10", "1.25");
  // Index 38 is column 39, the slash column of epoch lines. The second replace puts "NUMB FIL"
  // where the outlier table header has it.
  stats[1].replace(38, 1, "/");
  stats[2].replace(1, 8, "NUMB FIL");
  scan(cat(epochHeader(), epochLine(5, "ABCD", 0, 8, true), stats, " ----",
           tableLine("ABCD", "OUT", 7, 60)));
  EXPECT_EQ(nSta, 1);
  EXPECT_DOUBLE_EQ(sta(1).rms, 1.25);
  // The MEAN follower, although it looks like the table header, does not open the table. The
  // following " ----" and table line are therefore ignored.
  EXPECT_EQ(sta(1).nOut, 0) << "the last follower does not start the outlier table";
  EXPECT_TRUE(outLines().empty());
}

// The statistics come before any epoch line, so no entry takes them. The followers are still
// consumed, and the later entry X keeps rmsMin 0.
TEST_F(ReaderTest, StatisticsLineWithEmptyTableTakesItsFollowers) {
  scan(cat(epochHeader(), statLines("0.52", "3.10", "1.25"), epochLine(1, "X", 0, 2, true)));
  ASSERT_EQ(nSta, 1);
  EXPECT_EQ(sta(1).rmsMin, 0.0);
}

// Only messages with "***" or "###" starting in column 2, or an " SR CALLED FROM" line, are
// copied, each padded to 80 columns. The "***" form of FREQUENCY NOT AVAILABLE is dropped, while
// its "###" form is copied.
TEST_F(ReaderTest, MessageLinesAreCopiedExceptFrequencyNotErrors) {
  const std::vector<std::string> copied = {
      " *** PG PTSOLV: SOMETHING WENT WRONG", " ### PG PTSOLV: FREQUENCY NOT AVAILABLE",
      " ### SR GTSAT: NO SATELLITE", " *** SR RDOBS: BAD RECORD", " SR CALLED FROM HERE"};
  scan(cat(" *** PG PTSOLV: FREQUENCY NOT AVAILABLE", copied, "   ### PG NOT IN COLUMN 2",
           "*** PG IN COLUMN 1"));
  std::vector<std::string> expected;
  for (const auto& l : copied) expected.push_back(textrec::fit(l, 80));
  EXPECT_EQ(outLines(), expected);
}

// In the epoch section, KINA forms entries 2 and 4 because OTHR lies between them. Only entry 4 is
// kinematic: its rmsMin is 0.20, while entry 2 has 0.00. A later station line sets the file of the
// first kinematic entry with its name. Otherwise it adds no entry, which is why nSta stays 4 after
// STAT and NEW.
TEST_F(ReaderTest, StationLinesInTheEpochSectionOnlyNameKinematicFiles) {
  scan(cat(stationLine("STAT", "STAT0010.CZH"), badObsLine("1.00"), rmsLine("0.50"), epochHeader(),
           epochLine(1, "KINA", 0, 8, true), statLines("0.00", "1.00", "0.50"),
           epochLine(1, "OTHR", 0, 8, true), epochLine(2, "KINA", 0, 8, true),
           statLines("0.20", "1.00", "0.50"), stationLine("KINA", "KINA0010.CZH"),
           stationLine("STAT", "OTHER.CZH"), stationLine("NEW", "NEW.CZH"), badObsLine("77.00")));
  ASSERT_EQ(nSta, 4);
  EXPECT_EQ(sta(1).staFil, textrec::fit("STAT0010.CZH", 32)) << "a static entry is never matched";
  EXPECT_DOUBLE_EQ(sta(1).badObs, 1.0) << "bad-observations lines are static-only";
  EXPECT_TRUE(textrec::isBlank(sta(2).staFil)) << "rmsMin 0.00: not kinematic";
  EXPECT_EQ(sta(4).staFil, textrec::fit("KINA0010.CZH", 32)) << "the first kinematic match";
}

// Only OUT lines with more than 50 observations count towards nOut and enter the register. All
// lines over 50 are copied, whatever their type or station, except the one for satellite 0. That
// line is neither counted, copied nor entered. The unreadable line after it produces no error.
TEST_F(ReaderTest, OutlierTableCountsCopiesAndEntersLongOutLines) {
  const std::string at50 = tableLine("ABCD", "OUT", 7, 50);
  const std::string at51 = tableLine("ABCD", "OUT", 7, 51);
  const std::string other = tableLine("ABCD", "GAP", 8, 51);
  const std::string unknown = tableLine("ZZZZ", "OUT", 9, 99);
  scan(cat(stationLine("ABCD", "ABCD0010.CZH"), tableHeader(), at50, at51, other, unknown,
           tableLine("ABCD", "OUT", 0, 99), "   garbage line that does not read  x"));
  EXPECT_EQ(sta(1).nOut, 1);
  EXPECT_EQ(outLines(), (std::vector<std::string>{at51, other, unknown}));
  ASSERT_EQ(scanner::nSat, 2);
  EXPECT_EQ(scanner::satNum[1], 7);
  EXPECT_EQ(scanner::satNum[2], 9) << "a station outside the table still enters the register";
}

// Every OUT line adds to nOut. Consecutive lines for the same station and satellite make one
// event. Satellite 55 joins the run of satellite 5, so the register holds one satellite with two
// stations.
TEST_F(ReaderTest, RunOfOneStationAndSatelliteIsOneEvent) {
  scan(cat(stationLine("A", "A.CZH"), stationLine("B", "B.CZH"), tableHeader(),
           tableLine("A", "OUT", 5, 60), tableLine("A", "OUT", 5, 60), tableLine("A", "OUT", 5, 60),
           tableLine("A", "OUT", 55, 60), tableLine("B", "OUT", 5, 60)));
  EXPECT_EQ(sta(1).nOut, 4);
  EXPECT_EQ(sta(2).nOut, 1);
  ASSERT_EQ(scanner::nSat, 1);
  EXPECT_EQ(scanner::nStaSat[1], 2) << "(A,5) entered once, then (B,5)";
}

TEST_F(ReaderTest, PreviousEventIsKeptAcrossFiles) {
  // Five stations, each seen "OUT" for satellite 3 in its own file; the
  // previous event of one file must not hide the first event of the next.
  for (const char* s : {"A", "B", "C", "D", "E"}) {
    // Each file names a different station for satellite 3. The fifth station marks satellite 3 for
    // the report exactly once.
    scan(cat(stationLine(s, std::string(s) + ".CZH"), tableHeader(), tableLine(s, "OUT", 3, 60)),
         std::string(s) + ".OUT");
  }
  EXPECT_EQ(scanner::nRem, 1);
  EXPECT_EQ(scanner::satRem[1], 3);
}

// Each scan returns instead of ending the run, and adds its entry. K keeps the MIN value even
// though its followers are missing.
TEST_F(ReaderTest, EndOfFileRightAfterTableHeaderOrStatisticsLineEndsTheScan) {
  EXPECT_EQ(scanToEnd({stationLine("A", "A.CZH"), " NUMB FIL"}), -1);
  EXPECT_EQ(scanToEnd({stationLine("B", "B.CZH"), " NUMB FIL", " ----"}), -1);
  EXPECT_EQ(scanToEnd(cat(epochHeader(), epochLine(1, "K", 0, 8, true),
                          statLines("0.30", "1.00", "2.00")[0])),
            -1);
  EXPECT_EQ(nSta, 3);
  EXPECT_DOUBLE_EQ(sta(3).rmsMin, 0.30);
  EXPECT_TRUE(errLines().empty());
}

struct BadLineCase {
  const char* what;
  std::vector<std::string> lines;
  int badLine;
  int failedRead = 0;  // the read of the file that fails, 0 for none
};

TEST_F(ReaderTest, UnreadableValuesEndTheRunNamingFileAndLine) {
  const std::vector<BadLineCase> cases = {
      {"bad observations", {stationLine("A", "A.CZH"), badObsLine("12,xx")}, 2},
      {"rms", {stationLine("A", "A.CZH"), rmsLine("abc")}, 2},
      {"epoch counts", {epochHeader(), epochLine(1, "A", 1, 8, true).replace(39, 2, "xy")}, 2},
      {"counts of a line that continues the entry",
       {epochHeader(), epochLine(1, "A", 1, 8, true),
        epochLine(2, "A", 1, 8, true).replace(36, 2, " x")},
       3},
      {"epoch number of a line that continues the entry",
       {epochHeader(), epochLine(1, "A", 1, 8, true),
        epochLine(2, "A", 1, 8, true).replace(0, 6, "  2x  ")},
       3},
      {"statistics", cat(epochHeader(), epochLine(1, "A", 1, 8, true), statLines("0.1", "", "1")),
       4},
      {"few observations", {epochHeader(), fewLine("many")}, 2},
      {"singular", {epochHeader(), singLine("")}, 2},
      {"read error on the line under the table header",
       cat(stationLine("A", "A.CZH"), tableHeader(), tableLine("A", "OUT", 3, 60)), 3, 3},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    restartFailingRead(c.failedRead);
    EXPECT_EQ(scanToEnd(c.lines), 1);
    const std::vector<std::string> expected = {
        "", " *** PG PTSCAN: ERROR READING PTSOLV OUTPUT FILE",
        std::string(16, ' ') + "FILE: " + path("A.OUT"),
        std::string(16, ' ') + "LINE: " + textrec::putStr(6, "(I6)", c.badLine), ""};
    EXPECT_EQ(errLines(), expected);
  }
}

// A read error anywhere else ends the part of the scan that meets it, as
// the end of the file would: in the main loop the scan of the file, in the
// outlier table the table (the main loop then reads on, where table lines
// are not looked at). The run goes on.
TEST_F(ReaderTest, ReadErrorOutsideTheLineUnderTheHeaderEndsTheScanOrTheTable) {
  // With a failed read 2, the scan stops at station B. With a failed read 6, the table stops after
  // the first B line, so nOut is 1. With no failure, both lines count.
  const struct {
    const char* what;
    int failedRead;
    int nSta;
    int nOut;
  } cases[] = {
      {"main loop", 2, 1, 0},
      {"outlier table", 6, 2, 1},
      {"none", 0, 2, 2},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    restartFailingRead(c.failedRead);
    EXPECT_EQ(scanToEnd(cat(stationLine("A", "A.CZH"), stationLine("B", "B.CZH"), tableHeader(),
                            tableLine("B", "OUT", 3, 60), tableLine("B", "OUT", 4, 60))),
              -1);
    EXPECT_EQ(nSta, c.nSta);
    EXPECT_EQ(sta(c.nSta).nOut, c.nOut);
    EXPECT_TRUE(errLines().empty());
  }
}

TEST_F(ReaderTest, StationLineBeyondTheTableEndsTheRun) {
  std::vector<std::string> lines;
  for (int i = 1; i <= scanner::MAXSTA + 1; ++i) {
    lines.push_back(stationLine("S" + std::to_string(i), "S.CZH"));
  }
  EXPECT_EQ(scanToEnd(lines), 1);
  EXPECT_EQ(errLines(), (std::vector<std::string>{"", " *** PG PTSCAN: TO MANY STATIONS ",
                                                  std::string(16, ' ') + "#STATIONS:  3001",
                                                  std::string(16, ' ') + "MAXIMUM  :  3000"}));
}

TEST_F(ReaderTest, EpochLineBeyondTheTableEndsTheRunThroughTheDimensionCheck) {
  std::vector<std::string> lines = {epochHeader()};
  for (int i = 1; i <= scanner::MAXSTA + 1; ++i) {
    lines.push_back(epochLine(1, "S" + std::to_string(i % 2), 0, 4, true));
  }
  EXPECT_EQ(scanToEnd(lines), 1);
  const auto err = errLines();
  ASSERT_GE(err.size(), 2u);
  EXPECT_EQ(err[1], " *** SR DIMTST: MAXIMUM DIMENSION \"MAXSTA\" EXCEEDED IN PG PTSCAN");
}

TEST_F(ReaderTest, OnlyEpochLinesThatStartAnEntryCountAgainstTheTableLimit) {
  // Static entries up to the given count, then the epoch lines; the run goes
  // on unless a line would start entry 3001.
  struct Case {
    const char* what;
    int staticEntries;
    std::vector<std::string> epochNames;
    // The entry count is checked only when the scan returned.
    int exitStatus;  // -1: the scan returned
    int entries;
  };
  const std::vector<Case> cases = {
      {"new station fills the last slot, its second line merges",
       scanner::MAXSTA - 1,
       {"KINE", "KINE"},
       -1,
       scanner::MAXSTA},
      {"three lines of the new station",
       scanner::MAXSTA - 1,
       {"KINE", "KINE", "KINE"},
       -1,
       scanner::MAXSTA},
      {"two new stations", scanner::MAXSTA - 1, {"KINE", "OTHER"}, 1, 0},
      {"a full table, then a new station", scanner::MAXSTA, {"KINE"}, 1, 0},
  };
  for (const auto& c : cases) {
    // SetUp resets the options and scan state for each case.
    SetUp();
    std::vector<std::string> lines;
    for (int i = 1; i <= c.staticEntries; ++i) {
      lines.push_back(stationLine("S" + std::to_string(i), "S.CZH"));
    }
    lines.push_back(epochHeader());
    int epo = 0;
    // Epoch numbers run 1, 2, …, so nEpo equals the number of lines. Each line has 1 bad of 4,
    // which gives 25 %.
    for (const auto& name : c.epochNames) lines.push_back(epochLine(++epo, name, 1, 4, true));
    EXPECT_EQ(scanToEnd(lines), c.exitStatus) << c.what;
    if (c.exitStatus < 0) {
      EXPECT_EQ(nSta, c.entries) << c.what;
      EXPECT_EQ(textrec::trimmed(sta(nSta).staNam), "KINE") << c.what;
      EXPECT_EQ(sta(nSta).nEpo, epo) << c.what;
      EXPECT_DOUBLE_EQ(sta(nSta).badObs, 25.0) << c.what;
      EXPECT_EQ(errLines(), std::vector<std::string>{}) << c.what;
    } else {
      const auto err = errLines();
      ASSERT_GE(err.size(), 2u) << c.what;
      EXPECT_EQ(err[1], " *** SR DIMTST: MAXIMUM DIMENSION \"MAXSTA\" EXCEEDED IN PG PTSCAN")
          << c.what;
    }
  }
}

TEST_F(ReaderTest, AtMostOneHundredThousandLinesAreRead) {
  // MAXLIN - 1 fillers followed by LAST make MAXLIN lines. The line after them is never read.
  std::vector<std::string> lines(scanner::MAXLIN - 1, " filler");
  lines.push_back(stationLine("LAST", "LAST.CZH"));
  lines.push_back(stationLine("TOO LATE", "LATE.CZH"));
  scan(lines);
  ASSERT_EQ(nSta, 1);
  EXPECT_EQ(textrec::trimmed(sta(1).staNam), "LAST");
}

TEST_F(ReaderTest, StatisticsFollowersAndTheOutlierTableDoNotCountTowardsTheLineLimit) {
  {
    SCOPED_TRACE("statistics followers");
    // Counted: header, epoch line, "MIN:" line, fillers, LAST; LATE is one too many.
    std::vector<std::string> lines =
        cat(epochHeader(), epochLine(1, "K", 0, 8, true), statLines("0.30", "1.00", "2.00"));
    // Pads the file to MAXLIN + 1 lines. Two of them are followers, so LAST is counted line
    // MAXLIN.
    lines.resize(scanner::MAXLIN + 1, " filler");
    lines.push_back(epochLine(1, "LAST", 0, 8, true));
    lines.push_back(epochLine(1, "LATE", 0, 8, true));
    scan(lines);
    ASSERT_EQ(nSta, 2);
    EXPECT_EQ(textrec::trimmed(sta(2).staNam), "LAST");
  }
  TearDown();
  SetUp();
  {
    SCOPED_TRACE("outlier table");
    // The table takes 100000 lines after the one under its header; the line
    // after them is the main loop's again.
    std::vector<std::string> lines = cat(stationLine("A", "A.CZH"), tableHeader());
    // Three main-loop lines come before the fillers that the table consumes. B is read after them.
    lines.resize(lines.size() + scanner::MAXLIN, " filler");
    lines.push_back(stationLine("B", "B.CZH"));
    scan(lines);
    ASSERT_EQ(nSta, 2);
    EXPECT_EQ(textrec::trimmed(sta(2).staNam), "B");
  }
}

}  // namespace
