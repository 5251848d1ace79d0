// An outlier table that ends by its line limit, and a station added after
// it: a case like those under cases/, compared in full with its expected
// results, but its PTSOLV output file of 100000 table lines is made at test
// time: the lines are empty but for the last, and they say nothing a reader
// would want to review.

#include <gtest/gtest.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <set>
#include <string>

#include "compare_texts.h"
#include "run_program.h"

namespace fs = std::filesystem;

namespace {

// The file ZZZZ0010.OUT: an epoch section whose first outlier table holds
// 99999 empty lines and, as its 100000th and last, a counted "OUT" line of
// ZZZZ, a station not in the table yet; then an epoch line of ZZZZ without a
// solution (all its observations bad), which adds the station, and a second
// table with one counted "OUT" line of ZZZZ.
std::string ptsolvFile() {
  const std::string header =
      " NUMB FIL STATION NAME      TYP  SAT  FROM               TO                  #EPO\n"
      " ---- --- ----------------  ---  ---  -----------------  -----------------  -----\n";
  std::string f = " EPOCH     TIME       STATION         BAD/OBS\n";
  f += header;
  f.append(99999, '\n');
  f += "    1   1  ZZZZ              OUT   5  13 12 09 01 00 00  13 12 09 01 30 00    60\n";
  f += "     1  01:00:00    ZZZZ             6/ 8\n";
  f += header;
  f += "    1   1  ZZZZ              OUT   7  13 12 09 02 00 00  13 12 09 02 30 00    60\n";
  return f;
}

TEST(TableLimit, AStationAddedAfterATableEndedByItsLimitIsCountedInALaterTable) {
  const fs::path caseDir = fs::path(PTSCAN_CASES).parent_path() / "generated" /
                           "station_added_after_table_ended_by_its_limit";
  const std::string generated = "ZZZZ0010.OUT";
  const bool update =
      std::getenv("PTSCAN_E2E_UPDATE") && std::string(std::getenv("PTSCAN_E2E_UPDATE")) == "1";

  std::string tmpl = (fs::temp_directory_path() / "ptscan_table_limit_XXXXXX").string();
  ASSERT_NE(mkdtemp(tmpl.data()), nullptr) << std::strerror(errno);
  const fs::path work = tmpl;
  fs::copy(caseDir / "in", work, fs::copy_options::recursive);
  e2e::writeFile(work / generated, ptsolvFile());

  const e2e::Ran r = e2e::runIn(work, {PTSCAN_EXE, "PTSCAN.INP"});
  ASSERT_NE(r.exitStatus, 127) << "the program could not be started";

  // Every file the run leaves, but for the generated input.
  std::set<std::string> actual;
  for (const auto& ent : fs::directory_iterator(work)) {
    const std::string leaf = ent.path().filename().string();
    if (ent.is_regular_file() && leaf != generated) actual.insert(leaf);
  }
  const fs::path exp = caseDir / "expected";
  if (update) {
    fs::remove_all(exp);
    e2e::writeFile(exp / "exit", std::to_string(r.exitStatus) + "\n");
    e2e::writeFile(exp / "console", r.out);
    for (const auto& leaf : actual) {
      e2e::writeFile(exp / "files" / leaf, e2e::readFile(work / leaf));
    }
    fs::remove_all(work);
    GTEST_SKIP() << "expected results written to " << exp << ": review them";
  }

  const std::string why = "\n(work folder kept: " + work.string() + ")";
  EXPECT_EQ(std::to_string(r.exitStatus), e2e::splitLines(e2e::readFile(exp / "exit")).front())
      << why;
  if (std::string d = e2e::compareTexts(e2e::readFile(exp / "console"), r.out); !d.empty()) {
    ADD_FAILURE() << "console: " << d << why;
  }
  std::set<std::string> expected;
  for (const auto& ent : fs::directory_iterator(exp / "files")) {
    expected.insert(ent.path().filename().string());
  }
  EXPECT_EQ(actual, expected) << why;
  for (const auto& leaf : expected) {
    if (!actual.count(leaf)) continue;
    if (std::string d =
            e2e::compareTexts(e2e::readFile(exp / "files" / leaf), e2e::readFile(work / leaf));
        !d.empty()) {
      ADD_FAILURE() << "file " << leaf << ": " << d << why;
    }
  }
  if (!HasFailure()) fs::remove_all(work);
}

}  // namespace
