#include "scanner/satevents.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "scan_fixture.h"
#include "scanner/state.h"

namespace {

using namespace scantest;
using scanner::BADTIM;
using scanner::enterSatEvent;
using scanner::SATBASE;

TEST(SatBase, FoldsNumbersFiftyAboveTheUsualOne) {
  const std::vector<std::pair<int, int>> cases = {{5, 5},     {55, 5},    {50, 50},   {150, 150},
                                                  {151, 101}, {899, 849}, {900, 900}, {951, 951}};
  for (const auto& [in, out] : cases) EXPECT_EQ(SATBASE(in), out) << in;
}

class SatEventTest : public ScanFixture {
 protected:
  static void events(int sat, const std::vector<std::string>& stations, double start = 10.0) {
    for (const auto& s : stations) enterSatEvent(sat, s, start, start + 1.0);
  }
};

TEST_F(SatEventTest, FifthDistinctStationMarksTheSatelliteOnce) {
  events(7, {"A", "B", "C", "D"});
  EXPECT_EQ(scanner::nRem, 0);
  events(7, {"E"});
  ASSERT_EQ(scanner::nRem, 1);
  EXPECT_EQ(scanner::satRem[1], 7);
  events(7, {"F", "E"});
  EXPECT_EQ(scanner::nRem, 1);
  EXPECT_EQ(scanner::nStaSat[1], 6);
  EXPECT_EQ(scanner::staSat[1][5], textrec::fit("F", 16));
}

TEST_F(SatEventTest, RepeatedStationsDoNotCountTwice) {
  events(7, {"A", "A", "B", "B", "C", "C", "D", "D"});
  EXPECT_EQ(scanner::nStaSat[1], 4);
  EXPECT_EQ(scanner::nRem, 0);
}

TEST_F(SatEventTest, FirstEventStoresNoWindowAndWindowsStayOrdered) {
  for (int i = 1; i <= 5; ++i)
    enterSatEvent(7, std::string(1, char('A' + i - 1)), 10.0 * i, 10.0 * i + 5);
  const std::vector<double> starts = {20, 30, 40, 50, 1.0E20};
  for (int w = 1; w <= 5; ++w) EXPECT_EQ(BADTIM(1, 1, w), starts[w - 1]) << w;

  enterSatEvent(7, "F", 60.0, 61.0);  // fills window 5
  enterSatEvent(7, "G", 70.0, 71.0);  // later than all five: not kept
  EXPECT_EQ(BADTIM(1, 1, 5), 60.0);
  enterSatEvent(7, "H", 5.0, 6.0);  // earliest: window 1, window 60 lost
  const std::vector<double> after = {5, 20, 30, 40, 50};
  for (int w = 1; w <= 5; ++w) EXPECT_EQ(BADTIM(1, 1, w), after[w - 1]) << w;
  EXPECT_EQ(BADTIM(1, 2, 1), 6.0);
  enterSatEvent(7, "I", 20.0, 99.0);  // equal start goes after the stored one
  EXPECT_EQ(BADTIM(1, 2, 2), 25.0);
  EXPECT_EQ(BADTIM(1, 2, 3), 99.0);
}

TEST_F(SatEventTest, NinetySixthSatelliteIsLeftOutWithOneWarning) {
  for (int s = 1; s <= scanner::MAXSAT; ++s) events(s, {"A"});
  events(200, {"A"});
  events(201, {"A", "B"});
  EXPECT_EQ(scanner::nSat, scanner::MAXSAT);
  const auto err = errLines();
  ASSERT_GE(err.size(), 2u);
  EXPECT_EQ(err[1], " ### SR DIMTST: MAXIMUM DIMENSION \"MAXSAT\" EXCEEDED IN PG PTSCAN");
  int warnings = 0;
  for (const auto& l : err) warnings += l.find("DIMTST") != std::string::npos;
  EXPECT_EQ(warnings, 1);
}

// A full register turns a satellite away as often as it comes, and only
// until it is set back: then the satellite is taken like any other.
TEST_F(SatEventTest, SatelliteTurnedAwayByAFullRegisterIsTakenAfterASetBack) {
  for (int s = 1; s <= scanner::MAXSAT; ++s) events(s, {"A"});
  events(200, {"A", "B", "C", "D", "E", "F"});
  EXPECT_EQ(scanner::nSat, scanner::MAXSAT);
  EXPECT_EQ(scanner::nRem, 0);

  // Taken first this time, then the register fills up again.
  scanner::resetScanState();
  events(200, {"A"});
  for (int s = 1; s < scanner::MAXSAT; ++s) events(s, {"A"});
  events(200, {"B", "C", "D", "E"});
  ASSERT_EQ(scanner::nSat, scanner::MAXSAT);
  EXPECT_EQ(scanner::satNum[1], 200);
  EXPECT_EQ(scanner::nStaSat[1], 5);
  ASSERT_EQ(scanner::nRem, 1);
  EXPECT_EQ(scanner::satRem[1], 200);
}

// Five stations for a satellite; the first window is not kept, so the four
// windows after it are the ones of the report.
void fiveStations(int sat, const std::vector<std::pair<double, double>>& windows) {
  enterSatEvent(sat, "S0", 0.0, 0.0);
  int i = 1;
  for (const auto& [a, b] : windows) enterSatEvent(sat, "S" + std::to_string(i++), a, b);
}

constexpr double day = 56635.0;  // 2013-12-09
constexpr double hour = 1.0 / 24.0;

TEST_F(SatEventTest, ReportListsSatellitesByNumberWithTheirEventEpoch) {
  // 12: windows 20-25 h and 22-30 h overlap: the first start.
  fiveStations(12, {{day + 20 * hour, day + 25 * hour},
                    {day + 22 * hour, day + 30 * hour},
                    {day + 40 * hour, day + 41 * hour},
                    {day + 50 * hour, day + 51 * hour}});
  // 3: no overlap: the start of the last window stored.
  fiveStations(3, {{day + 1 * hour, day + 2 * hour},
                   {day + 3 * hour, day + 4 * hour},
                   {day + 5 * hour, day + 6 * hour},
                   {day + 7 * hour, day + 8 * hour}});
  // 27: 2 h to 3 h and 4 h to 5 h do not overlap and ...
  fiveStations(27, {{day + 2 * hour, day + 3 * hour},
                    {day + 4 * hour, day + 5 * hour},
                    {day + 6 * hour, day + 7 * hour},
                    {day + 6.5 * hour, day + 9 * hour}});
  ASSERT_EQ(scanner::nRem, 3);
  scanner::reportSatEvents();
  EXPECT_EQ(outLines(), (std::vector<std::string>{
                            "",
                            " ### SATELLITE REPOSITIONING OR CLOCK RESET DETECTED! ",
                            "     # SATELLITES    :  3",
                            "     SATELLITE NUMBER:  3          2013-12-09 07:00:00",
                            "     SATELLITE NUMBER: 12          2013-12-09 20:00:00",
                            "     SATELLITE NUMBER: 27          2013-12-09 06:00:00",
                            "",
                        }));
}

TEST_F(SatEventTest, ReportOfTwoNonOverlappingWindowsShowsTheLaterStart) {
  // Five stations, but only two windows kept: the second, being followed by
  // an empty window, dates the event.
  enterSatEvent(9, "S0", 0.0, 0.0);
  enterSatEvent(9, "S1", day + 20 * hour, day + 21 * hour);
  enterSatEvent(9, "S2", day + 22 * hour, day + 30 * hour);
  enterSatEvent(9, "S3", 1.0E20, 1.0E20);
  enterSatEvent(9, "S4", 1.0E20, 1.0E20);
  scanner::reportSatEvents();
  EXPECT_EQ(outLines().at(3), "     SATELLITE NUMBER:  9          2013-12-09 22:00:00");
}

}  // namespace
