/*
 * Tests DIMTST, ALCERR and LENSIG1, with the error channel recaptured before each case. DIMTST
 * compares an actual count with its maximum; when the count is exceeded, it writes a report whose
 * form and outcome follow the stop option, print option and call kind. ALCERR reports a failed
 * allocation and ends the run unless the status is zero. Cases that may end the run reset
 * inpkey::inpKey afterwards, so the next case starts from an empty record.
 */
#include "files/limits.h"

#include <optional>
#include <string>
#include <vector>

#include "files_fixture.h"

namespace {

using Lines = std::vector<std::string>;

class LimitsTest : public FilesTest {};

struct DimCase {
  const char* what;
  int stopOpt;
  int prtOpt;
  int callKind;
  const char* addText;
  int actual;
  int expectIrc;            // when the run goes on
  std::optional<int> ends;  // exit status when the run ends
  Lines err;
};

const std::string maxLine = "                MAXIMUM NUMBER ALLOWED:   3000";
const std::string increase = "                INCREASE MAXIMUM DIMENSION \"MAXSTA\" OR";
const std::string reduce = "                REDUCE NUMBER OF NUMBER OF STATIONS";
const std::string tooMany = "                TOO MANY NUMBER OF STATIONS";

// A count equal to the maximum (3000) writes nothing. Stop option 1 ends the run with status 1;
// options 0 and 2 go on with irc 1. Option 0 writes ### and the others write ***. Call kind 1
// writes PG and kind 2 writes SR. Print option 1 adds the ACTUAL line and pads MAXIMUM so the two
// colons line up. A non-blank additional text gets its own line, while three blanks add none, and
// each report ends with a one-blank line.
const DimCase dimCases[] = {
    {"count equal to the maximum", 1, 2, 1, "", 3000, 0, std::nullopt, {}},
    {"station table overflow ends the run",
     1,
     2,
     1,
     "",
     3001,
     0,
     1,
     {"", " *** SR DIMTST: MAXIMUM DIMENSION \"MAXSTA\" EXCEEDED IN PG PTSCAN", tooMany, maxLine,
      increase, reduce, " "}},
    {"warning with the count aligns both colons",
     0,
     1,
     2,
     "   ",
     3001,
     1,
     std::nullopt,
     {"", " ### SR DIMTST: MAXIMUM DIMENSION \"MAXSTA\" EXCEEDED IN SR PTSCAN", tooMany,
      "                ACTUAL NUMBER OF NUMBER OF STATIONS :   3001",
      "                MAXIMUM NUMBER ALLOWED              :   3000", increase, reduce, " "}},
    {"other stop option: error form, run goes on, additional text",
     2,
     2,
     1,
     "Split the campaign.",
     4000,
     1,
     std::nullopt,
     {"", " *** SR DIMTST: MAXIMUM DIMENSION \"MAXSTA\" EXCEEDED IN PG PTSCAN", tooMany, maxLine,
      increase, reduce, "                Split the campaign.", " "}},
};

TEST_F(LimitsTest, DimtstReports) {
  for (const DimCase& c : dimCases) {
    SCOPED_TRACE(c.what);
    recapture();
    int irc = -1;
    const auto ended = endStatus([&] {
      files::DIMTST(c.stopOpt, c.prtOpt, c.callKind, "PTSCAN  ", "MAXSTA", "NUMBER OF STATIONS",
                    c.addText, c.actual, 3000, irc);
    });
    EXPECT_EQ(ended, c.ends);
    if (!c.ends) {
      EXPECT_EQ(irc, c.expectIrc);
    }
    EXPECT_EQ(errLines(), c.err);
    // The reset keeps a record changed by an ended run from reaching the next case.
    inpkey::inpKey = inpkey::t_inpkey{};
  }
}

// Count 2 exceeds maximum 1. The empty dimension name is shown as one blank between the quotes,
// and stop option 0 gives a ### warning and irc 1.
TEST_F(LimitsTest, DimtstCutsBlankNamesToOneBlank) {
  recapture();
  int irc = -1;
  files::DIMTST(0, 2, 1, "PTSCAN", "", "STATIONS", "", 2, 1, irc);
  EXPECT_EQ(irc, 1);
  const Lines err = errLines();
  ASSERT_GE(err.size(), 2u);
  EXPECT_EQ(err[1], " ### SR DIMTST: MAXIMUM DIMENSION \" \" EXCEEDED IN PG PTSCAN");
}

struct AlcCase {
  const char* what;
  std::initializer_list<long> sizes;
  const char* sizeLine;
};

// Each size fills an 8-character cell, and several sizes share one parenthesis, separated by
// commas. The nine digits of 123456789 do not fit, so the cell is filled with asterisks.
TEST_F(LimitsTest, AlcerrReportsSizesAndEndsRun) {
  const AlcCase cases[] = {
      {"one dimension", {1000}, "                SIZE OF ARRAY : (    1000)"},
      {"two dimensions", {1, 3000}, "                SIZE OF ARRAY : (       1,     3000)"},
      {"too large for the cell", {123456789}, "                SIZE OF ARRAY : (********)"},
  };
  for (const AlcCase& c : cases) {
    SCOPED_TRACE(c.what);
    recapture();
    const auto ended = endStatus([&] { files::ALCERR(12, "filnam", c.sizes, "GTFILE2"); });
    EXPECT_EQ(ended, 1);
    EXPECT_EQ(errLines(), (Lines{"", " *** SR ALCERR: ALLOCATION OF AN ARRAY FAILED",
                                 "                VARIABLE NAME : filnam", c.sizeLine,
                                 "                PGM./SUBR.    : GTFILE2",
                                 "                ERROR STATUS  :     12", ""}));
    inpkey::inpKey = inpkey::t_inpkey{};
  }
}

// Only a non-zero status counts as a failure: status 0 neither ends the run nor writes a line.
TEST_F(LimitsTest, AlcerrWithStatusZeroWritesNothing) {
  recapture();
  EXPECT_EQ(endStatus([] { files::ALCERR(0, "filnam", {1000}, "GTFILE2"); }), std::nullopt);
  EXPECT_TRUE(errLines().empty());
}

// With errLfn 0, ALCERR writes to standard output, and errLfn is 6 afterwards.
TEST_F(LimitsTest, AlcerrWithoutErrorChannelUsesConsoleForGood) {
  runprot::errLfn = 0;
  const auto [out, ended] = console([] { files::ALCERR(1, "ext", {3}, "GTFILE2"); });
  EXPECT_EQ(ended, 1);
  EXPECT_NE(out.find("\n *** SR ALCERR: ALLOCATION OF AN ARRAY FAILED\n"), std::string::npos)
      << out;
  EXPECT_NE(out.find("                SIZE OF ARRAY : (       3)\n"), std::string::npos) << out;
  EXPECT_EQ(runprot::errLfn, 6);
}

// LENSIG1 gives the position of the last character that is neither blank nor NUL, and at least 1.
// Empty and all-blank text give 1, AB followed by blanks and NULs gives 2, and in A NUL B the
// final B gives 3.
TEST_F(LimitsTest, Lensig1) {
  const struct {
    std::string text;
    int len;
  } cases[] = {{"", 1},
               {"    ", 1},
               {std::string("AB \0\0 ", 6), 2},
               {" A", 2},
               {std::string("A\0B", 3), 3}};
  for (const auto& c : cases) EXPECT_EQ(files::LENSIG1(c.text), c.len) << '"' << c.text << '"';
}

}  // namespace
