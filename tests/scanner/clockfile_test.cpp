/*
 * Tests adaptClockFile. It copies clkInp to clkOut without the records of the satellites in
 * satRem, and puts a note into the title. It lists the removed satellites in the program output.
 * The copy reaches OUT.CLK only when commitOutputs puts it in place. A short header, a record
 * without a number or a failed read ends the run with status 1 and one reading-error message.
 */
#include "scanner/clockfile.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <string>
#include <vector>

#include "files/outputregister.h"
#include "scan_fixture.h"
#include "scanner/state.h"
#include "support/failing_calls.h"
#include "textrec/unit.h"

namespace {

using namespace scantest;

const std::string title = "BROADCAST CLOCKS OF DAY 343, 2013              09-DEC-13 16:05   REMARK";
const std::vector<std::string> header = {"HEADER 2", "HEADER 3", "HEADER 4", "HEADER 5"};

class ClockFileTest : public ScanFixture {
 protected:
  void SetUp() override {
    ScanFixture::SetUp();
    scanner::clkInp = textrec::fit("IN.CLK", 32);
    scanner::clkOut = textrec::fit("OUT.CLK", 32);
  }
  void remove(const std::vector<int>& sats) {
    scanner::nRem = static_cast<int>(sats.size());
    // satRem is filled from index 1, with nRem giving the count.
    for (std::size_t i = 0; i < sats.size(); ++i) scanner::satRem[i + 1] = sats[i];
  }
  // The adapted file as the commit of the run puts it in place.
  std::vector<std::string> adapted() const {
    // OUT.CLK exists only after the commit, so the commit comes first.
    EXPECT_TRUE(files::commitOutputs(" *** TEST: "));
    return readLines("OUT.CLK");
  }
  std::vector<std::string> withHeader(const std::vector<std::string>& records) const {
    std::vector<std::string> lines = {title};
    lines.insert(lines.end(), header.begin(), header.end());
    lines.insert(lines.end(), records.begin(), records.end());
    return lines;
  }
};

TEST_F(ClockFileTest, RemovedSatellitesAreDroppedAndTheTitleAdapted) {
  writeLines("IN.CLK", withHeader({"  1 RECORD", "  3 RECORD", " 12 RECORD", "  5 RECORD", "",
                                   "  3 AFTER THE BLANK LINE"}));
  remove({12, 3});
  scanner::adaptClockFile();

  std::vector<std::string> expected = {
      // columns 1-43 as read, 44-64 the note and a blank, 65-80 as read
      textrec::fit("BROADCAST CLOCKS OF DAY 343, 2013" + std::string(10, ' ') +
                       " (ADAPTED BY PTSCAN)" + " " + " REMARK",
                   80)};
  for (const auto& h : header) expected.push_back(textrec::fit(h, 80));
  for (const char* r : {"  1 RECORD", "  5 RECORD"}) expected.push_back(textrec::fit(r, 80));
  // After the kept records, the copy ends with three empty lines.
  expected.insert(expected.end(), {"", "", ""});
  EXPECT_EQ(adapted(), expected);

  // Satellites given as 12 then 3 are listed as 3, 12.
  EXPECT_EQ(outLines(),
            (std::vector<std::string>{"   2 SATELLITE(S) REMOVED FROM BROADCAST CLOCK FILE.",
                                      "     SATELLITE NUMBER(S):            3           12", ""}));
}

TEST_F(ClockFileTest, WithoutBlankLineTheCopyEndsWithTheLastKeptRecord) {
  writeLines("IN.CLK", withHeader({"  1 RECORD", "  3 RECORD", "  5 RECORD"}));
  remove({3});
  scanner::adaptClockFile();
  const auto out = adapted();
  // Title, four header lines and two kept records make 7 lines, with no empty lines added.
  ASSERT_EQ(out.size(), 7u);
  EXPECT_EQ(out.back(), textrec::fit("  5 RECORD", 80));
}

TEST_F(ClockFileTest, ShortOrUnreadableFileIsAReadingError) {
  const struct {
    const char* what;
    std::vector<std::string> lines;
    // Reads count one line each: 1 is the title, 2 to 5 are the header lines, and 7 is the second
    // record.
    int failedRead;  // the read of the file that fails, 0 for none
  } cases[] = {
      {"header cut short", {title, "HEADER 2"}, 0},
      {"record without a number", withHeader({"  1 RECORD", "ABC RECORD"}), 0},
      {"read error on the title", withHeader({"  1 RECORD"}), 1},
      {"read error on a header line", withHeader({"  1 RECORD"}), 5},
      {"read error on a record", withHeader({"  1 RECORD", "  2 RECORD"}), 7},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    // Each case starts from a fresh folder and state.
    TearDown();
    SetUp();
    writeLines("IN.CLK", c.lines);
    if (c.failedRead > 0) {
      testsupport::failCall({.file = path("IN.CLK"),
                             .call = testsupport::Call::read,
                             .nth = c.failedRead,
                             .err = EIO});
    }
    remove({3});
    EXPECT_EQ(endStatus([] { scanner::adaptClockFile(); }), 1);
    // Every cause gives the same message, naming the input file.
    EXPECT_EQ(errLines(),
              (std::vector<std::string>{"", " *** PG PTSCAN: READING ERROR IN CLOCK FILE",
                                        "                FILE: IN.CLK", ""}));
  }
}

}  // namespace
