/*
 * Tests the reading and writing of list-directed text records. listRead splits a line into items
 * separated by blanks, commas or a slash, converts each item into the next target in order, and
 * returns ok, eof or error. listRecords and listWriteStr lay values out starting after a blank in
 * column 1, giving each integer a blank and then 12 right-justified columns. Targets are filled
 * with '?' beforehand, so any column the read leaves untouched shows up in the comparison.
 */
#include "textrec/listio.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "textrec/blanks.h"

namespace textrec {
namespace {

// Right-justifies v in 12 columns, the width the writer gives an integer: num12(27) is ten blanks
// followed by "27".
std::string num12(long long v) {
  const std::string s = std::to_string(v);
  return blanks(12 - s.size()) + s;
}

// A text target is padded with blanks to its own length, so a 255-character name that receives
// TITLE compares equal to TITLE followed by 250 blanks.
TEST(ListRead, KeywordLines) {
  std::string name(255, '?'), value(255, '?');
  int count = -1;
  EXPECT_EQ(listRead("TITLE 1  \"Extract PTSOLV program output\"", name, count, value),
            RecStatus::ok);
  EXPECT_EQ(name, "TITLE" + blanks(250));
  EXPECT_EQ(count, 1);
  EXPECT_EQ(value, "Extract PTSOLV program output" + blanks(226));

  std::string name32(32, '?');
  EXPECT_EQ(listRead("OUTPUT 3", name32, count), RecStatus::ok);
  EXPECT_EQ(name32, "OUTPUT" + blanks(26));
  EXPECT_EQ(count, 3);

  // A line with a single item: the count is missing.
  EXPECT_EQ(listRead("DELPHS", name32, count), RecStatus::eof);
  // A count that is not an integer.
  EXPECT_EQ(listRead("DELPHS x", name32, count), RecStatus::error);
  // A count that looks like a real is an error for an integer target; it is not cut down to 1.
  EXPECT_EQ(listRead("DELPHS 1.5", name32, count), RecStatus::error);
}

TEST(ListRead, TextItems) {
  struct Case {
    const char* text;
    const char* value;  // the text target, 8 characters, after the read
  };
  // Each text is read into an 8-character target. An unquoted item stops at a blank, comma or
  // slash. A quoted item keeps those characters and turns a doubled quote into one. Any item
  // longer than 8 characters is cut to fit.
  const Case cases[] = {
      {"abc", "abc     "},       {"  abc  ", "abc     "}, {"ab/c", "ab      "},
      {"ab,c", "ab      "},      {"ab c", "ab      "},    {"'a,b/c d'", "a,b/c d "},
      {"\"a b\"", "a b     "},   {"'it''s'", "it's    "}, {"\"say \"\"x\"\"\"", "say \"x\" "},
      {"\"\"", "        "},      {"''", "        "},      {"abcdefghijk", "abcdefgh"},
      {"'abc", "abc     "},  // the text ends before the closing quote
      {"3*ab", "3*ab    "},  // repeat counts are not interpreted
      {"a\"b\"c", "a\"b\"c   "}, {"\tab\t", "ab      "},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    std::string v(8, '?');
    EXPECT_EQ(listRead(c.text, v), RecStatus::ok);
    EXPECT_EQ(v, c.value);
  }
}

TEST(ListRead, Reals) {
  struct Case {
    const char* text;
    RecStatus status;
    double value;
  };
  // The exponent may be written with E, e or D, or the letter may be left out before a signed
  // exponent, as in 1.0+5. A quoted item is an error, and an empty or blank line is eof.
  const Case cases[] = {
      {"1", RecStatus::ok, 1.0},
      {"1.", RecStatus::ok, 1.0},
      {".5", RecStatus::ok, 0.5},
      {"-2.5e-3", RecStatus::ok, -2.5e-3},
      {"1.5E3", RecStatus::ok, 1500.0},
      {"0.299792458D+09", RecStatus::ok, 299792458.0},
      {"1.57542E9", RecStatus::ok, 1.57542e9},
      {"1.0+5", RecStatus::ok, 1.0e5},
      {"  0.05  ", RecStatus::ok, 0.05},
      {"1.5 2", RecStatus::ok, 1.5},
      {"abc", RecStatus::error, 0.0},
      {"+", RecStatus::error, 0.0},
      {"1e", RecStatus::error, 0.0},
      {"1.2.3", RecStatus::error, 0.0},
      {"- 5", RecStatus::error, 0.0},
      {"'1.5'", RecStatus::error, 0.0},
      {"", RecStatus::eof, 0.0},
      {"   ", RecStatus::eof, 0.0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    double v = -999.0;
    EXPECT_EQ(listRead(c.text, v), c.status);
    // Only ok rows have their value compared.
    if (c.status == RecStatus::ok) {
      EXPECT_DOUBLE_EQ(v, c.value);
    }
  }
}

TEST(ListRead, RealsAtTheEdges) {
  // 1 + 2^-53 lies halfway between 1 and the next double: only a digit far
  // behind it decides that the value rounds up.
  const std::string half = "1.00000000000000011102230246251565404236316680908203125";
  struct Case {
    std::string text;
    double value;
  };
  // Long digit strings must round the way their exact decimal value does. 130 ones times 1E-129 is
  // 1.111…. The exact halfway value stays at 1.0, but a nonzero digit 80 zeros further on tips it
  // up to the next double.
  const Case cases[] = {
      {"1." + std::string(128, '0'), 1.0},
      {std::string(130, '1') + "E-129", 1.1111111111111111},
      {half, 1.0},
      {half + std::string(80, '0') + "1", 1.0000000000000002},
      {"-0.00", -0.0},
      {"1.0E-400", 0.0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    double v = -999.0;
    ASSERT_EQ(listRead(c.text, v), RecStatus::ok);
    EXPECT_EQ(v, c.value);
    // EXPECT_EQ treats -0.0 and 0.0 as equal, so the sign bit is compared separately.
    EXPECT_EQ(std::signbit(v), std::signbit(c.value));
  }
  double v = 0.0;
  // 1.0E400 is past the largest double, and the read reports an error rather than storing an
  // infinity.
  EXPECT_EQ(listRead("1.0E400", v), RecStatus::error) << "beyond the range of a double";
}

TEST(ListRead, Integers) {
  struct Case {
    const char* text;
    RecStatus status;
    int value;
  };
  // A leading sign and surrounding blanks are accepted. A repeat count such as 3*5, a quoted item,
  // and a value too large for int are all errors.
  const Case cases[] = {
      {"12", RecStatus::ok, 12},    {"  -7 ", RecStatus::ok, -7},
      {"+3", RecStatus::ok, 3},     {"     12", RecStatus::ok, 12},
      {"1.5", RecStatus::error, 0}, {"abc", RecStatus::error, 0},
      {"+", RecStatus::error, 0},   {"3*5", RecStatus::error, 0},
      {"'5'", RecStatus::error, 0}, {"99999999999", RecStatus::error, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    int v = -999;
    EXPECT_EQ(listRead(c.text, v), c.status);
    if (c.status == RecStatus::ok) {
      EXPECT_EQ(v, c.value);
    }
  }
}

TEST(ListRead, SeparatorsSlashAndEmptyItems) {
  std::string a(3, '?');
  int i = -1, j = -1;
  // Two commas in a row: the item between them leaves its target unchanged.
  EXPECT_EQ(listRead("x ,, 5", a, i, j), RecStatus::ok);
  EXPECT_EQ(a, "x  ");
  EXPECT_EQ(i, -1);
  EXPECT_EQ(j, 5);

  i = j = -1;
  EXPECT_EQ(listRead(" , 4", i, j), RecStatus::ok);
  EXPECT_EQ(i, -1);
  EXPECT_EQ(j, 4);

  // Blanks around one comma make one separator.
  i = j = -1;
  EXPECT_EQ(listRead("1 , 2", i, j), RecStatus::ok);
  EXPECT_EQ(i, 1);
  EXPECT_EQ(j, 2);

  // A slash ends the reading, the rest keeps its values.
  i = j = -1;
  EXPECT_EQ(listRead("5 / 6", i, j), RecStatus::ok);
  EXPECT_EQ(i, 5);
  EXPECT_EQ(j, -1);
  i = -1;
  EXPECT_EQ(listRead("/5", i), RecStatus::ok);
  EXPECT_EQ(i, -1);

  // An unquoted text ends at a slash, which then ends the reading.
  a = "???";
  i = -1;
  EXPECT_EQ(listRead("ab/c 5", a, i), RecStatus::ok);
  EXPECT_EQ(a, "ab ");
  EXPECT_EQ(i, -1);

  // Running out of text: the targets read so far keep their new values.
  std::string name(4, '?'), value(4, '?');
  value = "    ";
  // The name is filled, then the text runs out before the value, so eof comes back with the name
  // already set and the value as it was.
  EXPECT_EQ(listRead("USER", name, value), RecStatus::eof);
  EXPECT_EQ(name, "USER");
  EXPECT_EQ(value, "    ");

  // Whatever follows the last target is not looked at.
  i = -1;
  EXPECT_EQ(listRead("5 junk 'unclosed", i), RecStatus::ok);
  EXPECT_EQ(i, 5);
}

TEST(ListWrite, RecordRules) {
  const std::string text24 = "ABCDEFGHIJKLMNOPQRSTUVWX";
  struct Case {
    const char* name;
    std::vector<Val> vals;
    std::vector<std::string> expected;
  };
  const std::string long100(100, 'L');
  const std::string text78(78, 'T');
  // Integers take a blank and 12 columns. A text follows an earlier text with no blank between
  // them, but gets a blank after an integer. When an item would pass column 79, the record is
  // closed and the item opens the next one.
  const Case cases[] = {
      {"text and three integers",
       {text24, 3, 12, 27},
       {" " + text24 + " " + num12(3) + " " + num12(12) + " " + num12(27)}},
      {"text and five integers",
       {text24, 1, 2, 3, 4, 5},
       {" " + text24 + " " + num12(1) + " " + num12(2) + " " + num12(3) + " " + num12(4) + " ",
        " " + num12(5)}},
      {"adjacent texts", {"ABC", "DEF"}, {" ABCDEF"}},
      {"no items", {}, {" "}},
      {"integer then text", {7, "AB"}, {" " + num12(7) + " AB"}},
      // The separator that would pass column 79 opens the next record.
      {"long text stays whole", {long100, 1}, {" " + long100, "  " + num12(1)}},
      {"text up to column 79, then an integer", {text78, 5}, {" " + text78, "  " + num12(5)}},
      {"text up to column 79, then a text", {text78, "AB"}, {" " + text78, " AB"}},
      {"full length of a text", {"AB  "}, {" AB  "}},
      {"close failure",
       {" *** SR EXIT_PGM: Cannot close LFN", 12},
       {"  *** SR EXIT_PGM: Cannot close LFN " + num12(12)}},
      {"satellite numbers",
       {"    SATELLITE NUMBER(S):", 3, 17},
       {"     SATELLITE NUMBER(S): " + num12(3) + " " + num12(17)}},
      {"text and number",
       {" *** gtfile: too many files: ", "FILLST  ", 1001},
       {"  *** gtfile: too many files: FILLST   " + num12(1001)}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(listRecords(c.vals), c.expected);
  }
  // A 24-character text and three integers take 1 + 24 + 3 × 13 = 64 columns.
  EXPECT_EQ(listRecords(std::vector<Val>{text24, 3, 12, 27})[0].size(), 64u);
  // After four integers the record holds 77 columns, and its separator blank makes 78. The fifth
  // integer's 12 columns would pass 79, so it goes on the next record.
  EXPECT_EQ(listRecords(std::vector<Val>{text24, 1, 2, 3, 4, 5})[0].size(), 78u);
}

// listWriteStr writes the same layout into a single field of the given width, padded with blanks
// or cut off at the width.
TEST(ListWrite, IntoTextField) {
  EXPECT_EQ(listWriteStr(10, "ABC"), " ABC      ");
  EXPECT_EQ(listWriteStr(5, "ABCDEFG"), " ABCD");
  EXPECT_EQ(listWriteStr(4), "    ");
  // A field does not wrap.
  const std::string text24(24, 'T');
  const std::string all = " " + text24 + " " + num12(1) + " " + num12(2) + " " + num12(3) + " " +
                          num12(4) + " " + num12(5);
  // The 90 columns here stay together in a 120-column field and are then padded, although as
  // records they would have wrapped after 78.
  EXPECT_EQ(listWriteStr(120, text24, 1, 2, 3, 4, 5), all + blanks(120 - all.size()));
}

}  // namespace
}  // namespace textrec
