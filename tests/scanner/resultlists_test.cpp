/*
 * Tests the BAD and OK lists that the screening writes. The fixture sets list names, four
 * extensions and four directories. list() then enters each file as a new station and passes its
 * verdict. The lists are closed and their files committed. A rejected station lists extensions 1
 * and 2, each behind its own directory, plus 3 and 4 when delPhs is set; an accepted one lists
 * only extension 1. Each line starts with a blank.
 */
#include "scanner/resultlists.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "files/outputregister.h"
#include "scan_fixture.h"
#include "scanner/state.h"
#include "textrec/unit.h"

namespace {

using namespace scantest;
namespace fs = std::filesystem;

class ResultListTest : public ScanFixture {
 protected:
  void SetUp() override {
    ScanFixture::SetUp();
    scanner::filBad = textrec::fit("BAD.LST", 32);
    scanner::filOk = textrec::fit("OK.LST", 32);
    scanner::extNam = {"CZH", "CZO", "PZH", "PZO"};
    // The third directory is blank, so its names appear without a prefix.
    scanner::dirNam = {textrec::fit("D:\\DATA\\OBS\\", 255), textrec::fit("/obs/", 255),
                       textrec::fit("", 255), textrec::fit("PHS/", 255)};
  }
  // Lists the stations with their verdicts as the screening does.
  void list(const std::vector<std::pair<std::string, bool>>& stations) {
    scanner::openResultLists();
    for (const auto& [file, rejected] : stations) {
      // Entries are appended after any already in the table, numbered from 1.
      ++scanner::nSta;
      scanner::sta(scanner::nSta).staFil = textrec::fit(file, 32);
      scanner::listStationFiles(scanner::nSta, rejected);
    }
    scanner::closeResultLists();
    // The lists replace their files at the commit of the run.
    EXPECT_TRUE(files::commitOutputs(" *** TEST: "));
  }
  std::vector<std::string> bad() const { return readLines("BAD.LST"); }
  std::vector<std::string> ok() const { return readLines("OK.LST"); }
};

TEST_F(ResultListTest, RejectedStationsNameCodeFilesAcceptedTheirHeader) {
  // The path before the file name is dropped. Only the stem is kept and combined with each
  // directory and extension.
  list({{"ABCD0010.CZH", false}, {"C:\\RUN\\EFGH0010.CZH", true}, {"IJKL0010.CZH", false}});
  EXPECT_EQ(bad(),
            (std::vector<std::string>{" D:\\DATA\\OBS\\EFGH0010.CZH", " /obs/EFGH0010.CZO"}));
  EXPECT_EQ(ok(), (std::vector<std::string>{" D:\\DATA\\OBS\\ABCD0010.CZH",
                                            " D:\\DATA\\OBS\\IJKL0010.CZH"}));
}

TEST_F(ResultListTest, PhaseFilesAreNamedWithDelphs) {
  scanner::delPhs = true;
  list({{"EFGH0010.CZH", true}});
  EXPECT_EQ(bad(), (std::vector<std::string>{" D:\\DATA\\OBS\\EFGH0010.CZH", " /obs/EFGH0010.CZO",
                                             " EFGH0010.PZH", " PHS/EFGH0010.PZO"}));
}

// A list that receives no line leaves no file at all.
TEST_F(ResultListTest, EmptyListsAreDeleted) {
  list({{"ABCD0010.CZH", false}});
  EXPECT_FALSE(fs::exists(path("BAD.LST")));
  EXPECT_TRUE(fs::exists(path("OK.LST")));
  TearDown();
  SetUp();
  list({});
  EXPECT_FALSE(fs::exists(path("BAD.LST")));
  EXPECT_FALSE(fs::exists(path("OK.LST")));
}

TEST_F(ResultListTest, UnsplittableOrBlankNamesAreLeftOut) {
  scanner::extNam[0] = "   ";
  // A blank name and a name with a colon after its last backslash are skipped. With a blank first
  // extension, the accepted name ends in a bare dot.
  list({{"", true}, {"C:\\DIR\\A:B", true}, {"  LEAD0010.CZH", false}});
  EXPECT_FALSE(fs::exists(path("BAD.LST")));
  EXPECT_EQ(ok(), (std::vector<std::string>{" D:\\DATA\\OBS\\LEAD0010."}));
  EXPECT_EQ(scanner::sta(3).staFil, textrec::fit("LEAD0010.CZH", 32)) << "left-adjusted";
}

// Blank list names write no file for either verdict.
TEST_F(ResultListTest, NoListWithoutItsName) {
  scanner::filBad.assign(32, ' ');
  scanner::filOk.assign(32, ' ');
  list({{"ABCD0010.CZH", false}, {"EFGH0010.CZH", true}});
  EXPECT_FALSE(fs::exists(path("BAD.LST")));
  EXPECT_FALSE(fs::exists(path("OK.LST")));
}

}  // namespace
