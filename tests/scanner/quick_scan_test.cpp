// Whole files scanned twice, once with the common lines read where they
// stand and runs of lines that no rule acts on passed over at once, and
// once with every line going through the layouts: the station table (with
// the slot after its last entry), the running sums, the event register, the
// channels and the end of the run must come out the same.
#include <gtest/gtest.h>

#include <optional>
#include <random>
#include <string>
#include <string_view>
#include <vector>

#include "scan_fixture.h"
#include "scanner/reader.h"
#include "scanner/state.h"
#include "support/scan_snapshot.h"

namespace {

using namespace scantest;

std::string snapshot(const std::optional<int>& ended, const std::string& out,
                     const std::string& err) {
  return "ended " + std::to_string(ended.value_or(-1)) + "\n" + testsupport::scanStateText() +
         "--- out\n" + out + "--- err\n" + err;
}

// A residual line of a static solution, which no rule of the reader acts on.
std::string residualLine(int epo, int sat, double res) {
  char l[96];
  std::snprintf(l, sizeof l, "%6d  00:%02d:00 %4d  L3 %11.4f %6.1f %6.1f   ", epo, epo % 60, sat,
                res, 45.0, 180.0);
  return l;
}

// The residual section of a static station: now and then a blank, a line
// ended by CR LF, or one far over 80 columns.
std::vector<std::string> residuals(std::mt19937_64& g, int n) {
  std::vector<std::string> lines = {"", " RESIDUALS OF THE CODE OBSERVATIONS (M)", "",
                                    " EPO     TIME      SAT  FRQ    RESIDUAL   ELEV    AZI  FLAG"};
  for (int k = 0; k < n; ++k) {
    std::string l = residualLine(1 + k / 9, static_cast<int>(1 + g() % 32),
                                 static_cast<double>(g() % 8000) / 1000.0 - 4.0);
    switch (g() % 40) {
      case 0:
        l.clear();
        break;
      case 1:
        l += '\r';
        break;
      case 2:
        l.append(150, 'X');
        break;
      default:
        break;
    }
    lines.push_back(l);
  }
  return lines;
}

// A PTSOLV-like file of random parts: static stations, kinematic epoch
// sections of a few stations in runs, statistics, station lines naming
// kinematic files, and an outlier table; now and then a line is disturbed
// in the columns the reader converts, or cut short.
std::vector<std::string> randomFile(std::mt19937_64& g) {
  static const std::vector<std::string> names = {"A000 10000M001", "B111", "C222 99999S002", "D333",
                                                 "E444"};
  auto pick = [&](const std::vector<std::string>& v) { return v[g() % v.size()]; };
  std::vector<std::string> lines = {" PTSOLV OUTPUT"};
  const int parts = 1 + static_cast<int>(g() % 4);
  for (int p = 0; p < parts; ++p) {
    switch (g() % 3) {
      case 0:
        lines.push_back(stationLine(pick(names), pick(names) + ".CZH"));
        if (g() % 5 == 0) {
          lines.push_back(" *** NO RESULTS AVAILABLE ***");
        } else {
          lines.push_back(badObsLine(std::to_string(g() % 50) + ".25"));
          lines.push_back(rmsLine(std::to_string(g() % 9) + ".5"));
        }
        if (g() % 2 == 0) {
          const auto res = residuals(g, static_cast<int>(g() % 80));
          lines.insert(lines.end(), res.begin(), res.end());
        }
        break;
      case 1: {
        lines.push_back(epochHeader());
        const int runs = 1 + static_cast<int>(g() % 4);
        int epo = 1;
        for (int r = 0; r < runs; ++r) {
          const std::string name = pick(names);
          const int n = 1 + static_cast<int>(g() % 60);
          for (int k = 0; k < n; ++k) {
            lines.push_back(epochLine(epo, name, static_cast<int>(g() % 4),
                                      static_cast<int>(g() % 13), g() % 5 != 0));
            epo += g() % 3 == 0 ? 0 : 1;
            if (g() % 97 == 0) epo = 99990 + static_cast<int>(g() % 20);  // a wider number
          }
          if (g() % 4 == 0) lines.push_back(" " + std::string(78, '-'));
          if (g() % 2 == 0) {
            const auto st = statLines("0.25", "1.50", g() % 7 == 0 ? "*********" : "0.75");
            lines.insert(lines.end(), st.begin(), st.end());
            lines.push_back(fewLine(std::to_string(g() % 9)));
            lines.push_back(singLine(std::to_string(g() % 3)));
          }
        }
        if (g() % 2 == 0) lines.push_back(stationLine(pick(names), "KIN.CZH"));
        break;
      }
      default:
        break;
    }
  }
  if (g() % 3 != 0) {
    const auto head = tableHeader();
    lines.insert(lines.end(), head.begin(), head.end());
    static const std::vector<std::string> types = {"OUT", "OUT", "OUT", "ARC", "OU"};
    const int n = static_cast<int>(g() % 40);
    for (int k = 0; k < n; ++k) {
      char window[40];
      std::snprintf(window, sizeof window, "13 12 %02d %02d %02d %02d  13 12 %02d %02d %02d %02d",
                    static_cast<int>(1 + g() % 28), static_cast<int>(g() % 24),
                    static_cast<int>(g() % 60), static_cast<int>(g() % 60),
                    static_cast<int>(1 + g() % 28), static_cast<int>(g() % 24),
                    static_cast<int>(g() % 60), static_cast<int>(g() % 60));
      lines.push_back(tableLine(pick(names), pick(types), static_cast<int>(g() % 140),
                                static_cast<int>(g() % 120), window));
    }
  }
  // Disturbances: characters of the converted columns replaced, lines cut.
  static constexpr std::string_view noise = " 0123456789+-*/.E";
  static constexpr std::size_t hot[] = {0,  3,  5,  20, 30, 36, 37, 38, 39, 40,
                                        66, 67, 32, 35, 38, 45, 72, 74, 77, 79};
  for (std::string& l : lines) {
    if (g() % 40 != 0) continue;
    if (g() % 3 == 0) {
      l.resize(g() % (l.size() + 1));
    } else {
      const std::size_t at = hot[g() % std::size(hot)];
      if (at < l.size()) l[at] = noise[g() % noise.size()];
    }
  }
  return lines;
}

class QuickScanTest : public ScanFixture {
 protected:
  void TearDown() override {
    scanner::detail::quickLines = true;
    ScanFixture::TearDown();
  }

  std::string scanned(const std::vector<std::vector<std::string>>& files, bool quick) {
    scanner::resetScanState();
    scanner::allocBadTim();
    recapture();
    scanner::detail::quickLines = quick;
    std::optional<int> ended;
    for (std::size_t f = 0; f < files.size() && !ended; ++f) {
      ended = endStatus([&] { scan(files[f], "F" + std::to_string(f) + ".OUT"); });
    }
    const std::string snap = snapshot(ended, outText(), errText());
    if (ended) {
      inpkey::inpKey.status = 2;  // the ended run moved it on
      textrec::closeUnit(scanner::locLfn);
    }
    return snap;
  }
};

TEST_F(QuickScanTest, QuickLinesLeaveWhatTheLayoutsLeave) {
  std::mt19937_64 g(47);
  int ended = 0;
  for (int round = 0; round < 300; ++round) {
    SCOPED_TRACE(round);
    std::vector<std::vector<std::string>> files(1 + g() % 3);
    for (auto& f : files) f = randomFile(g);
    const std::string quick = scanned(files, true);
    const std::string general = scanned(files, false);
    ASSERT_EQ(quick, general);
    ended += quick.rfind("ended -1", 0) != 0;
  }
  // Both ways were compared on runs that ended early and on runs that went on.
  EXPECT_GT(ended, 10);
  EXPECT_LT(ended, 290);
}

// A table that ends by its line limit hands the file back to the main loop,
// which may add the station that the table's last counted line named; a
// later table must then count that station's lines, however the table
// lines are read.
TEST_F(QuickScanTest, TableEndedByItsLimitThenANewEntry) {
  const std::vector<std::string> fullTable = [] {
    std::vector<std::string> t = tableHeader();
    t.insert(t.end(), scanner::MAXLIN - 1, "");
    t.push_back(tableLine("ZZZZ", "OUT", 5, 60));
    return t;
  }();
  struct Case {
    const char* what;
    std::vector<std::string> lines;
    int entry;  // of ZZZZ
    int nOut;   // its counted lines: those of the tables after the entry
  };
  const std::vector<Case> cases = {
      {"added by an epoch line",
       cat(epochHeader(), fullTable, epochLine(1, "ZZZZ", 6, 8, false), tableHeader(),
           tableLine("ZZZZ", "OUT", 7, 60)),
       1, 1},
      {"added by a station line of a static file",
       cat(stationLine("AAAA", "AAAA.CZH"), fullTable, stationLine("ZZZZ", "ZZZZ.CZH"),
           tableHeader(), tableLine("ZZZZ", "OUT", 7, 60), tableLine("ZZZZ", "OUT", 7, 60)),
       2, 2},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const std::string quick = scanned({c.lines}, true);
    ASSERT_EQ(scanner::nSta, c.entry);
    EXPECT_EQ(scanner::sta(c.entry).staNam, textrec::fit("ZZZZ", 16));
    EXPECT_EQ(scanner::sta(c.entry).nOut, c.nOut);
    EXPECT_EQ(quick, scanned({c.lines}, false));
  }
}

// Runs of lines that no rule acts on are passed over in one sweep of the
// read buffer: a run that goes on past the buffer, and the line limit
// falling in a run, must leave what line by line reading leaves, and a
// statistics line is never taken for a line of such a run.
TEST_F(QuickScanTest, RunsOfResidualsAcrossReadBuffersAndTheLineLimit) {
  std::mt19937_64 g(5);
  const auto station = [](const std::string& name) {
    return cat(stationLine(name, name + ".CZH"), badObsLine("1.25"), rmsLine("0.5"));
  };
  // The residual section adds four lines in front of its residuals.
  const int upToLimit = scanner::MAXLIN - 3 - 4;
  // A statistics line is told by its "MIN:" alone, whatever its second
  // column holds.
  std::vector<std::string> stats = statLines("0.25", "1.50", "0.75");
  stats[0].replace(1, 3, "rms");
  struct Case {
    const char* what;
    std::vector<std::string> lines;
    int nSta;
    double rmsMin = 0.0;  // of the first station: 0.0 for a static one
  };
  const std::vector<Case> cases = {
      {"residuals over several read buffers between stations",
       cat(station("AAAA"), residuals(g, 30000), station("BBBB"), residuals(g, 9000),
           station("CCCC"), tableHeader(), tableLine("BBBB", "OUT", 7, 60)),
       3},
      {"a station line as the last line read",
       cat(station("AAAA"), residuals(g, upToLimit - 1), stationLine("ZZZZ", "ZZZZ.CZH")), 2},
      {"a station line just past the last line read",
       cat(station("AAAA"), residuals(g, upToLimit), stationLine("ZZZZ", "ZZZZ.CZH")), 1},
      {"a statistics line without a marking character in column 2",
       cat(epochHeader(), epochLine(1, "KKKK", 0, 8, true), epochLine(2, "KKKK", 1, 8, true), stats,
           fewLine("0")),
       1, 0.25},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const std::string quick = scanned({c.lines}, true);
    EXPECT_EQ(scanner::nSta, c.nSta);
    EXPECT_EQ(quick, scanned({c.lines}, false));
    EXPECT_EQ(scanner::sta(1).rmsMin, c.rmsMin);
  }
}

// A run of epoch lines of one station is merged in sweeps of the read
// buffer: a run that goes on past the buffer, and the line limit falling in
// a run or right after it, must leave the sums and the table that line by
// line reading leaves.
TEST_F(QuickScanTest, EpochRunsAcrossReadBuffersAndTheLineLimit) {
  std::mt19937_64 g(11);
  const auto run = [&](const std::string& name, int n) {
    std::vector<std::string> lines;
    for (int k = 0; k < n; ++k) {
      lines.push_back(epochLine(1 + k, name, static_cast<int>(g() % 4),
                                static_cast<int>(1 + g() % 12), g() % 5 != 0));
    }
    return lines;
  };
  // The header is the first line read, the first epoch line the second.
  const int upToLimit = scanner::MAXLIN - 1;
  struct Case {
    const char* what;
    std::vector<std::string> lines;
    int nSta;
  };
  const std::vector<Case> cases = {
      {"runs over several read buffers",
       cat(epochHeader(), run("AAAA", 30000), run("BBBB", 9000), statLines("0.25", "1.50", "0.75"),
           fewLine("2"), tableHeader(), tableLine("BBBB", "OUT", 7, 60)),
       2},
      {"another station's line as the last line read",
       cat(epochHeader(), run("AAAA", upToLimit - 1), run("BBBB", 1)), 2},
      {"another station's line just past the last line read",
       cat(epochHeader(), run("AAAA", upToLimit), run("BBBB", 1)), 1},
      {"the limit inside a run", cat(epochHeader(), run("AAAA", upToLimit + 50)), 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const std::string quick = scanned({c.lines}, true);
    EXPECT_EQ(scanner::nSta, c.nSta);
    EXPECT_EQ(quick, scanned({c.lines}, false));
  }
}

}  // namespace
