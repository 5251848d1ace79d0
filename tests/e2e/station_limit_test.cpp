// The station table at its limit: a PTSOLV output file with 2999 static
// stations, then the epoch lines of kinematic stations. An epoch line that
// merges into the entry before it takes no room, so the run goes through as
// long as no line starts entry 3001. The file is made at test time, since
// its 2999 station lines say nothing a reader would want to review.

#include <gtest/gtest.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "run_program.h"

namespace fs = std::filesystem;

namespace {

// The PTSOLV output: staticCount station lines, then one epoch line per name
// (30 epochs apart, 1 of 4 observations bad, solved), then the statistics of
// the last station.
std::string ptsolvFile(int staticCount, const std::vector<const char*>& epochNames) {
  std::string f = " PTSOLV: CODE-BASED SINGLE POINT POSITIONING\n";
  char buf[96];
  for (int i = 1; i <= staticCount; ++i) {
    std::snprintf(buf, sizeof buf, " STATION:  S%04d%19sS%04d.CZH\n", i, "", i);
    f += buf;
  }
  f += " EPOCH     TIME       STATION         BAD/OBS\n";
  int epo = 1;
  for (const char* name : epochNames) {
    std::snprintf(buf, sizeof buf,
                  "%6d  10:00:00    %-16s 1/ 4 4211123.45  1234567.89  +-   0.85\n", epo, name);
    f += buf;
    epo += 30;
  }
  f += " RMS OF EPOCH SOLUTIONS (M)          MIN:     0.50\n";
  f += "                                     MAX:     0.90\n";
  f += "                                    MEAN:     0.70\n";
  return f;
}

TEST(StationLimit, EpochLinesThatMergeTakeNoRoomInAFullTable) {
  struct Case {
    const char* what;
    std::vector<const char*> epochNames;
    int exitStatus;
    const char* summaryLine;  // the kinematic summary line of the last station, or nullptr
  };
  const std::vector<Case> cases = {
      {"one new station, two epoch lines",
       {"KINE", "KINE"},
       0,
       " KINE                   0.70     0.50     0.90          31         0         0"},
      {"one new station, three epoch lines",
       {"KINE", "KINE", "KINE"},
       0,
       " KINE                   0.70     0.50     0.90          61         0         0"},
      {"two new stations", {"KINE", "OTHR"}, 1, nullptr},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    std::string tmpl = (fs::temp_directory_path() / "ptscan_limit_XXXXXX").string();
    ASSERT_NE(mkdtemp(tmpl.data()), nullptr) << std::strerror(errno);
    const fs::path dir = tmpl;
    std::ofstream(dir / "PTSCAN.INP") << "SYSOUT 1  \"PTSCAN.OUT\"\n"
                                         "SYSERR 1  \"PTSCAN.ERR\"\n"
                                         "ERRMRG 1  \"0\"\n"
                                         "TITLE 1  \"A full station table\"\n"
                                         "RADIO_1 1  \"1\"\n"
                                         "FILLST 1  \"FULL0010.OUT\"\n"
                                         "FILLST_TXT_COL_1 1  \"PTSOLV output files\"\n"
                                         "RMS_OPT 1  \"0\"\n";
    std::ofstream(dir / "FULL0010.OUT") << ptsolvFile(2999, c.epochNames);

    const e2e::Ran r = e2e::runIn(dir, {PTSCAN_EXE, "PTSCAN.INP"});
    EXPECT_EQ(r.exitStatus, c.exitStatus) << r.out;
    const std::string out = e2e::slurp(dir / "PTSCAN.OUT");
    const std::string err = e2e::slurp(dir / "PTSCAN.ERR");
    if (c.summaryLine != nullptr) {
      EXPECT_EQ(err, "") << err;
      EXPECT_NE(out.find(std::string("\n") + c.summaryLine + "\n"), std::string::npos) << out;
      // The closing summary (its count of 3000 overflows its field).
      EXPECT_NE(out.find(" FILES, MAX. RMS:    0.70 M FOR STATION: KINE"), std::string::npos)
          << out;
    } else {
      EXPECT_NE(err.find(" *** SR DIMTST: MAXIMUM DIMENSION \"MAXSTA\" EXCEEDED IN PG PTSCAN"),
                std::string::npos)
          << err;
    }
    if (!HasFailure()) fs::remove_all(dir);
  }
}

}  // namespace
