/*
 * Formats values through layouts into lists of records, with formatRecords, and into one
 * fixed-length text, with putStr. The cases cover text justification, integer and real rounding,
 * asterisk overflow, exponents of three digits, non-finite values, slashes, repeated groups,
 * literals, values that run out, and reversion to the last top-level group. A value of the wrong
 * kind for its descriptor must throw std::logic_error.
 */
#include <gtest/gtest.h>

#include <limits>
#include <stdexcept>
#include <string>
#include <vector>

#include "textrec/blanks.h"
#include "textrec/layout.h"

namespace textrec {
namespace {

using Records = std::vector<std::string>;

struct WriteCase {
  const char* layout;
  std::vector<Val> vals;
  Records expected;
};

// formatRecords returns one string per record, so both the record count and each record's text are
// compared.
void runCases(const std::vector<WriteCase>& cases) {
  for (const WriteCase& c : cases) {
    SCOPED_TRACE(c.layout);
    EXPECT_EQ(formatRecords(c.layout, c.vals), c.expected);
  }
}

TEST(LayoutWrite, TextDescriptors) {
  // On output, Aw right-aligns a short value and keeps the leftmost w characters of a long one.
  // Reading into a short target keeps the rightmost.
  runCases({
      {"(A16)", {"ABC"}, {blanks(13) + "ABC"}},
      {"(A3)", {"ABCDEF"}, {"ABC"}},
      {"(A3)", {"ABC"}, {"ABC"}},
      {"(A)", {"  keeps trailing  "}, {"  keeps trailing  "}},
      {"(A)", {""}, {""}},
      {"(1X,A)", {"TEXT"}, {" TEXT"}},
      {"(a,a,i1)", {"FILLST", "_EXT_COL_", 2}, {"FILLST_EXT_COL_2"}},
      // A shorter value is right-justified: callers pad a description first.
      {"(1X,A32,A2,A)", {"INPUT FILE", ": ", "X.INP"}, {" " + blanks(22) + "INPUT FILE: X.INP"}},
      {"(/,' *** SR OPNERR: OPEN FAILED',/,16X,'PGM./SUBR.: ',A10)",
       {"OPNFIL"},
       {"", " *** SR OPNERR: OPEN FAILED", blanks(16) + "PGM./SUBR.: " + blanks(4) + "OPNFIL"}},
  });
}

TEST(LayoutWrite, Integers) {
  // Iw.m writes at least m digits. When sign and digits exceed w, the field is all asterisks: -5
  // in I2.2 needs "-05", which is 3 columns.
  runCases({
      {"(I2)", {123}, {"**"}},
      {"(I2.2)", {5}, {"05"}},
      {"(I3.2)", {-5}, {"-05"}},
      {"(I2.2)", {-5}, {"**"}},
      {"(I6)", {-12345}, {"-12345"}},
      {"(I6)", {1000000}, {"******"}},
      {"(I5.0)", {0}, {blanks(5)}},
      {"(I0)", {-42}, {"-42"}},
      {"(i8,a2)", {3000, ", "}, {"    3000, "}},
      {"(1X,I3,A)", {2, " SATELLITE(S) REMOVED"}, {"   2 SATELLITE(S) REMOVED"}},
      // OPNFIL reports an LFN of three digits in I2.
      {"(/,'            LOGICAL FILENUMBER : ',I2)",
       {999},
       {"", "            LOGICAL FILENUMBER : **"}},
      // A real handed to I is cut to its whole part.
      {"(I3)", {2.9}, {"  2"}},
  });
}

TEST(LayoutWrite, FixedPoint) {
  // The leading zero is dropped when the width is too small for it ("-.50"), and asterisks appear
  // when even that does not fit. Ties round to even: 2.5 in F8.0 gives "2.".
  runCases({
      {"(F8.2)", {0.005}, {"    0.01"}},
      {"(F7.2)", {-1.5}, {"  -1.50"}},
      {"(F8.2)", {1.0E20}, {"********"}},
      {"(F5.2)", {0.5}, {" 0.50"}},
      {"(F4.2)", {-0.5}, {"-.50"}},
      {"(F3.2)", {0.5}, {".50"}},
      {"(F2.2)", {0.5}, {"**"}},
      {"(F8.0)", {2.5}, {"      2."}},
      {"(F1.0)", {0.4}, {"*"}},
      {"(F5.2)", {-0.001}, {"-0.00"}},
      {"(F3.1)", {-0.04}, {"-.0"}},
      {"(F6.3)", {59.9996}, {"60.000"}},
      {"(F13.2)", {-1234567890.125}, {"*************"}},
      {"(F07.03)", {7.25}, {"  7.250"}},
      {"(F5.1)", {3}, {"  3.0"}},
      {"(F8.2)", {99999.9921875}, {"99999.99"}},
  });
}

TEST(LayoutWrite, Exponent) {
  // The mantissa is normalised to 0.1 ≤ m < 1. 1234.5 becomes 0.12345, which ties to even as
  // 0.1234. Rounding up can shift the exponent: 0.99996 becomes 0.1000E+01.
  runCases({
      {"(E12.4)", {1234.5}, {"  0.1234E+04"}},
      {"(E12.4)", {-1234.5}, {" -0.1234E+04"}},
      {"(E10.4)", {-1234.5}, {"-.1234E+04"}},
      {"(E9.4)", {-1234.5}, {"*********"}},
      {"(E12.4)", {0.0}, {"  0.0000E+00"}},
      // Beyond two digits the exponent takes the place of its letter.
      {"(E12.4)", {1.0E98}, {"  0.1000E+99"}},
      {"(E12.4)", {1.0E99}, {"  0.1000+100"}},
      {"(E12.4)", {1.0E100}, {"  0.1000+101"}},
      {"(E12.4)", {-1.0E-99}, {" -0.1000E-98"}},
      {"(E12.4)", {1.0E-100}, {"  0.1000E-99"}},
      {"(E12.4)", {1.0E-101}, {"  0.1000-100"}},
      {"(E12.4)", {0.99996}, {"  0.1000E+01"}},
      {"(E10.3)", {-9.9996E-5}, {"-0.100E-03"}},
      {"(E12.5)", {6.02214E23}, {" 0.60221E+24"}},
  });
}

TEST(LayoutWrite, ValuesAtTheEdges) {
  const double nan = std::numeric_limits<double>::quiet_NaN();
  const double inf = std::numeric_limits<double>::infinity();
  const double tiny = std::numeric_limits<double>::denorm_min();
  // 0.1 as the double holds it, all 55 of its decimals.
  const std::string tenth = "0.1000000000000000055511151231257827021181583404541015625";
  runCases({
      // A real for I: cut to its whole part, however large; asterisks where
      // that does not fit or there is no number.
      {"(I5)", {nan}, {"*****"}},
      {"(I3)", {inf}, {"***"}},
      {"(I3)", {-inf}, {"***"}},
      {"(I0)", {nan}, {"*"}},
      {"(I25)", {1.0E20}, {blanks(4) + "100000000000000000000"}},
      {"(I25)", {-1.0E19}, {blanks(4) + "-10000000000000000000"}},
      {"(I20)", {9223372036854775808.0}, {" 9223372036854775808"}},
      {"(I20)", {-9223372036854775808.0}, {"-9223372036854775808"}},
      {"(I19)", {-9223372036854775808.0}, {std::string(19, '*')}},
      {"(I22.21)", {-1.0E19}, {"-010000000000000000000"}},
      {"(I10)", {1.0E300}, {std::string(10, '*')}},
      {"(I4.2)", {-0.7}, {"  00"}},
      {"(I3)", {tiny}, {"  0"}},
      // Every decimal asked for is written.
      {"(F70.65)", {1.5}, {blanks(3) + "1.5" + std::string(64, '0')}},
      {"(F70.65)", {0.1}, {blanks(3) + tenth + std::string(10, '0')}},
      {"(E80.70)", {1.5}, {blanks(4) + "0.15" + std::string(68, '0') + "E+01"}},
      {"(E80.70)", {-0.1}, {blanks(3) + "-" + tenth + std::string(15, '0') + "E+00"}},
      {"(F30.1)", {-1.0E22}, {blanks(4) + "-1" + std::string(22, '0') + ".0"}},
      {"(E12.4)", {tiny}, {"  0.4941-323"}},
      {"(F8.2)", {nan}, {"********"}},
      {"(E10.3)", {-inf}, {"**********"}},
      {"(F8.2)", {-0.0}, {"   -0.00"}},
  });
}

TEST(LayoutWrite, RecordsAndSlashes) {
  // Each slash ends the current record. A leading slash gives an empty first record, a trailing
  // one an empty last record, and "(//)" alone gives three empty records.
  runCases({
      {"(/,A,/)", {"TEXT"}, {"", "TEXT", ""}},
      {"(//)", {}, {"", "", ""}},
      {"(/)", {}, {"", ""}},
      {"(A,/)", {">>> Program finished successfully"}, {">>> Program finished successfully", ""}},
      {"(//,A)", {"---"}, {"", "", "---"}},
      {"(1X,A,//,1X,A)", {"AB", "CD"}, {" AB", "", " CD"}},
      {"(1X,A,/,/)", {"SEP"}, {" SEP", "", ""}},
      {"(/,A,I5,/16X,A,/)",
       {" *** SR DESCRP: Illegal length of description string: ", 0, "Keyword:  K"},
       {"", " *** SR DESCRP: Illegal length of description string:     0",
        blanks(16) + "Keyword:  K", ""}},
      {"(/,A,/18X,A,/)",
       {" *** SR READKEYS: Keyword \"X\" not found.", "Input file name:  A.INP"},
       {"", " *** SR READKEYS: Keyword \"X\" not found.", blanks(18) + "Input file name:  A.INP",
        ""}},
      {"(4(/,A),/)", {"L1", "L2", "L3", "L4"}, {"", "L1", "L2", "L3", "L4", ""}},
  });
}

TEST(LayoutWrite, GroupsOfTheMessages) {
  // 2(...) and 3(...) repeat their groups before moving on. The third layout writes its literals
  // in double quotes.
  runCases({
      {"(/,A,A,2(/,16X,A),/)",
       {" ### PG PTSCAN: ", "THE NAMES FOR THE INPUT AND RESULT SATELLITE CLOCK FILE",
        "HAVE TO BE DIFFERENT.", "THE SATELLITE CLOCK FILE WILL NOT BE MODFIED."},
       {"", " ### PG PTSCAN: THE NAMES FOR THE INPUT AND RESULT SATELLITE CLOCK FILE",
        blanks(16) + "HAVE TO BE DIFFERENT.",
        blanks(16) + "THE SATELLITE CLOCK FILE WILL NOT BE MODFIED.", ""}},
      {"(/,A,3(/,16X,A),/,16X,A,I6,/)",
       {" *** SR ALCERR: ALLOCATION OF AN ARRAY FAILED", "VARIABLE NAME : keyValue",
        "SIZE OF ARRAY : (       1)", "PGM./SUBR.    : readKeys", "ERROR STATUS  : ", 12},
       {"", " *** SR ALCERR: ALLOCATION OF AN ARRAY FAILED",
        blanks(16) + "VARIABLE NAME : keyValue", blanks(16) + "SIZE OF ARRAY : (       1)",
        blanks(16) + "PGM./SUBR.    : readKeys", blanks(16) + "ERROR STATUS  :     12", ""}},
      {"(/,\" *** PG PTSCAN: TO MANY STATIONS \",/,16X,\"#STATIONS:\",I6,/,16X,\"MAXIMUM  :\",I6)",
       {3001, 3000},
       {"", " *** PG PTSCAN: TO MANY STATIONS ", blanks(16) + "#STATIONS:  3001",
        blanks(16) + "MAXIMUM  :  3000"}},
  });
}

TEST(LayoutWrite, StationLine) {
  // 123456.0 needs 9 columns in F8.2 and 1000000 needs 7 in I6, so both fields become asterisks.
  runCases({
      {"(1X,A16,3X,3(F8.2,1X),1X,3(4X,I6))",
       {"STA1            ", 1.234, 0.5, 12.346, 120, 3, 0},
       {" STA1                   1.23     0.50    12.35         120         3         0"}},
      {"(1X,A16,3X,3(F8.2,1X),1X,3(4X,I6))",
       {"LONGSTATIONNAME1", 99999.9921875, -0.004, 123456.0, 1000000, -12345, 7},
       {" LONGSTATIONNAME1   99999.99    -0.00 ********      ******    -12345         7"}},
  });
}

TEST(LayoutWrite, TimeTexts) {
  // F07.03 gives width 7 with 3 decimals, so 7.25 is written as "  7.250" after the " 05".
  runCases({
      {"(I4.4,2(' ',I2.2),2(' ',I2.2),F07.03)",
       {2013, 12, 9, 16, 5, 7.25},
       {"2013 12 09 16 05  7.250"}},
      {"(I4.4,\"-\",I2.2,\"-\",I2.2,I3.2,\":\",I2.2,\":\",I2.2)",
       {2013, 12, 9, 16, 5, 7},
       {"2013-12-09 16:05:07"}},
      {"(I1,':',I2.2,':',F6.3)", {0, 5, 7.25}, {"0:05: 7.250"}},
  });
}

TEST(LayoutWrite, Literals) {
  // A doubled quote inside a literal writes one quote character. Commas, slashes and parentheses
  // inside quotes are plain text.
  runCases({
      {"('it''s',A)", {"x"}, {"it'sx"}},
      {"(\"say \"\"hi\"\"\",A)", {"!"}, {"say \"hi\"!"}},
      {"('a,b/(c)',A)", {"!"}, {"a,b/(c)!"}},
      // Unparenthesised, blanks between items, lower case.
      {"1X , a , i3", {"T", 7}, {" T  7"}},
  });
}

TEST(LayoutWrite, ValuesRunningOut) {
  // Writing stops at the first data descriptor that has no value left. Everything before it, such
  // as literals and X blanks, is still written.
  runCases({
      // Literals and blanks before the next data descriptor are still written.
      {"(A,' = ',I3,' units')", {"N"}, {"N = "}},
      {"(16X,A,A)", {"Called by:   "}, {blanks(16) + "Called by:   "}},
      {"(A,' end')", {"X"}, {"X end"}},
      // No values at all: up to the first data descriptor.
      {"(1X,A)", {}, {" "}},
      {"(A)", {}, {""}},
  });
}

TEST(LayoutWrite, Reversion) {
  // In "(A,2(1X,I2))", 1 and 2 fill the first record and the layout resumes at the group for 3 and
  // 4. After 5, the 1X is written before the I2 finds no value, leaving "  5 ".
  runCases({
      // Without a group the layout starts over on a new record.
      {"(1X,10A)",
       {"a", "b", "c", "d", "e", "f", "g", "h", "i", "j", "k", "l"},
       {" abcdefghij", " kl"}},
      // With groups it resumes at the last top-level one, with its repeat count.
      {"(A,2(1X,I2))", {"X", 1, 2, 3, 4, 5}, {"X  1  2", "  3  4", "  5 "}},
      {"(A,2(1X,2(I1)),A)", {"X", 1, 2, 3, 4, "Y", 5, 6}, {"X 12 34Y", " 56 "}},
      {"(2(I1),A)", {1, 2, "X", 3}, {"12X", "3"}},
      // A layout that could never take the remaining values stops.
      {"(A,2(/))", {"a", "b"}, {"a", "", ""}},
      {"('only text')", {1, 2}, {"only text"}},
  });
}

TEST(LayoutWrite, WrongKindIsAProgrammingError) {
  EXPECT_THROW(formatRecords("(A)", std::vector<Val>{5}), std::logic_error);
  EXPECT_THROW(formatRecords("(I3)", std::vector<Val>{"x"}), std::logic_error);
  EXPECT_THROW(formatRecords("(F8.2)", std::vector<Val>{"x"}), std::logic_error);
}

TEST(LayoutWrite, IntoTextField) {
  // putStr pads or cuts the first record to the given length. Asterisks from an overflow stay in
  // place.
  EXPECT_EQ(putStr(6, "(I4,2X)", 12), "  12  ");
  EXPECT_EQ(putStr(6, "(I4,2X)", 12345), "****  ");
  EXPECT_EQ(putStr(10, "(i8,a2)", 1, ", "), "       1, ");
  EXPECT_EQ(putStr(3, "(A)", "ABCDEF"), "ABC");
  EXPECT_EQ(putStr(8, "(A)", "AB"), "AB      ");
  EXPECT_EQ(putStr(13, "(I1,':',I2.2,':',F6.3)", 3, 4, 5.5), "3:04: 5.500  ");
  // Only the first record goes into the field.
  EXPECT_EQ(putStr(4, "(A,/,A)", "AB", "CD"), "AB  ");
  // The leading slash ends an empty first record, so the field is all blanks.
  EXPECT_EQ(putStr(4, "(/,A)", "AB"), "    ");
}

}  // namespace
}  // namespace textrec
