/*
 * Tests GTFLNA, KEYEXIST and RPLENVAR against a keyword record that the fixture sets up as if
 * test.inp had been read with the given keywords. Most cases set the keywords and then call
 * recapture(), so errLines() holds only what the call under test wrote. The GTFLNA cases check the
 * returned name and code, and check that a required name that is blank or missing ends the run
 * with status 1. The RPLENVAR cases resolve ${NAME} and single-letter $N references from the lines
 * of the ENVIRONMENT keyword: option 0 stays silent, 1 warns with ###, and 2 ends the run with
 * ***.
 */
#include "files/filnam.h"

#include <optional>
#include <string>
#include <vector>

#include "files_fixture.h"

namespace {

using Lines = std::vector<std::string>;

class GtflnaTest : public FilesTest {};

// Keyword DEFNAM makes GTFLNA return at once: filNam keeps MINE.TXT although DEFNAM holds
// OTHER.TXT, and irc keeps its incoming 7.
TEST_F(GtflnaTest, DefnamLeavesNameAndCodeAlone) {
  setKeys({{"DEFNAM", {"OTHER.TXT"}}});
  std::string filNam = textrec::fit("MINE.TXT", 32);
  int irc = 7;
  files::GTFLNA(1, "DEFNAM", filNam, irc);
  EXPECT_EQ(filNam, textrec::fit("MINE.TXT", 32));
  EXPECT_EQ(irc, 7);
}

// Option 0 makes the name optional. A missing keyword or a blank value gives a blank name and irc
// 1, with nothing written to the error channel. The value is returned as read, so ${P} is not
// resolved here, and it is fitted to the field's own length: ABCDEFGHIJKL in an 8-character field
// becomes ABCDEFGH.
TEST_F(GtflnaTest, OptionalNames) {
  const struct {
    const char* what;
    std::vector<Key> keys;
    std::size_t len;
    std::string expect;
    int irc;
  } cases[] = {
      {"present", {{"FILBAD", {"${P}BAD.LST"}}}, 32, "${P}BAD.LST", 0},
      {"missing keyword", {{"FIL_OK", {"OK.LST"}}}, 32, "", 1},
      {"blank value", {{"FILBAD", {""}}}, 32, "", 1},
      {"value longer than the field", {{"FILBAD", {"ABCDEFGHIJKL"}}}, 8, "ABCDEFGH", 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    setKeys(c.keys);
    recapture();
    // Starting from all 'x' and irc -1 shows that the whole field and the code are written in
    // every case, the blank ones included.
    std::string filNam(c.len, 'x');
    int irc = -1;
    files::GTFLNA(0, "FILBAD", filNam, irc);
    EXPECT_EQ(filNam, textrec::fit(c.expect, c.len));
    EXPECT_EQ(irc, c.irc);
    EXPECT_TRUE(errLines().empty());
  }
}

// Option 1 makes the name required: an empty or all-blank value sets irc to 1 and ends the run
// with status 1. The Option line is written only when a DESCR_ keyword for the same name exists.
TEST_F(GtflnaTest, RequiredBlankNameEndsRun) {
  const struct {
    const char* what;
    std::vector<Key> keys;
    Lines err;
  } cases[] = {
      {"with a description",
       {{"CONST", {""}}, {"DESCR_CONST", {"General constants"}}},
       {"", " *** SR GTFLNA: File name not found or blank", "                Keyword:  CONST",
        "                Option:   General constants", ""}},
      {"without a description",
       {{"CONST", {"   "}}},
       {"", " *** SR GTFLNA: File name not found or blank", "                Keyword:  CONST", ""}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    setKeys(c.keys);
    recapture();
    std::string filNam(255, ' ');
    int irc = 0;
    EXPECT_EQ(endStatus([&] { files::GTFLNA(1, "CONST", filNam, irc); }), 1);
    EXPECT_EQ(irc, 1);
    EXPECT_EQ(errLines(), c.err);
  }
}

// When the keyword is absent, the lookup writes its own not-found report first; only its second
// line and GTFLNA's closing four lines are checked.
TEST_F(GtflnaTest, RequiredMissingKeywordIsReportedTwice) {
  setKeys({{"OTHER", {"X"}}});
  recapture();
  std::string filNam(255, ' ');
  int irc = 0;
  EXPECT_EQ(endStatus([&] { files::GTFLNA(1, "CONST", filNam, irc); }), 1);
  const Lines err = errLines();
  ASSERT_GE(err.size(), 2u);
  // The keyword lookup reports first, then the file-name report follows.
  EXPECT_NE(err[1].find("not found"), std::string::npos);
  // The last four lines are GTFLNA's report, whatever number of lines the lookup report takes
  // before it.
  const Lines tail(err.end() - 4, err.end());
  EXPECT_EQ(tail, (Lines{"", " *** SR GTFLNA: File name not found or blank",
                         "                Keyword:  CONST", ""}));
}

// KEYEXIST is false before any read and again once status is 1. It is case sensitive, ignores
// trailing blanks and compares at most 32 characters, so a 40-character run of K finds the
// 32-character keyword.
TEST_F(GtflnaTest, Keyexist) {
  EXPECT_FALSE(files::KEYEXIST("SYSOUT"));  // nothing read yet
  setKeys({{"SYSOUT", {"A"}}, {std::string(32, 'K'), {"B"}}});
  EXPECT_TRUE(files::KEYEXIST("SYSOUT"));
  EXPECT_TRUE(files::KEYEXIST("SYSOUT   "));
  EXPECT_FALSE(files::KEYEXIST("sysout"));
  EXPECT_FALSE(files::KEYEXIST("SYSERR"));
  EXPECT_TRUE(files::KEYEXIST(std::string(40, 'K')));  // compared over 32 characters
  inpkey::inpKey.status = 1;
  EXPECT_FALSE(files::KEYEXIST("SYSOUT"));
}

class RplenvarTest : public FilesTest {};

struct EnvCase {
  const char* what;
  std::vector<std::string> env;  // values of "ENVIRONMENT"
  int option;
  std::string text;
  std::size_t len;
  std::string expect;
  Lines err;
};

// One ENVIRONMENT line that gives variable P the quoted value C:\DATA\.
const std::string dataDir = R"("P" "C:\DATA\")";

// Each case resolves text fitted to len. A $ followed by a blank, by nothing, or by empty braces
// stays as it is. Worked example, several references: ${A} gives /aaaa, ${B} gives /bbbb, / is
// kept, $A takes the single letter A and gives /aaaa, and the dot is kept, so the result is
// /aaaa/bbbb//aaaa. A value that holds a $ is passed over for a later line of the same variable,
// and when no such line is left the variable counts as unresolved.
const EnvCase envCases[] = {
    {"dollar alone", {dataDir}, 1, "$", 10, "$", {}},
    {"one character", {dataDir}, 1, "P", 10, "P", {}},
    {"braced reference", {dataDir}, 1, "${P}CAMP", 40, R"(C:\DATA\CAMP)", {}},
    {"single-letter reference", {dataDir}, 1, "$PCAMP", 40, R"(C:\DATA\CAMP)", {}},
    {"dollar and blank", {dataDir}, 1, "A$ B", 10, "A$ B", {}},
    {"empty braces", {dataDir}, 1, "A${}B", 10, "A${}B", {}},
    {"unclosed brace warned once",
     {dataDir},
     1,
     "${LONG",
     20,
     "${LONG",
     {"", R"( ### SR RPLENVAR: "}" is missing in: ${LONG)", ""}},
    {"undefined variable warned",
     {dataDir},
     1,
     "${Q}X",
     20,
     "${Q}X",
     {"", " ### SR RPLENVAR: Variable Q not resolved in: ${Q}X", ""}},
    {"undefined variable silent with option 0", {dataDir}, 0, "${Q}X${", 20, "${Q}X${", {}},
    {"first line without dollar wins",
     {R"("P" "$HOME")", R"("P" "ONE")", R"("P" "TWO")"},
     1,
     "${P}",
     20,
     "ONE",
     {}},
    {"value with dollar only: undefined",
     {R"("P" "${X}")"},
     1,
     "${P}",
     20,
     "${P}",
     {"", " ### SR RPLENVAR: Variable P not resolved in: ${P}", ""}},
    {"shorter replacement hides the next reference",
     {R"("ABCDEF" "Y")", R"("X" "Z")"},
     1,
     "${ABCDEF}${X}",
     20,
     "Y${X}",
     {}},
    {"several references",
     {R"("A" "/aaaa")", R"("B" "/bbbb")"},
     1,
     "${A}${B}/$A.",
     30,
     "/aaaa/bbbb//aaaa.",
     {}},
    {"blank value replaces", {R"("E" "")"}, 1, "A${E}B", 10, "AB", {}},
    {"cut at the text's length",
     {R"("LONG" "ABCDEFGHIJ")"},
     1,
     "${LONG}XYZ",
     12,
     "ABCDEFGHIJXY",
     {}},
    {"free-format line with a comma", {"  Q , '/tmp/q'"}, 1, "$Q/f", 20, "/tmp/q/f", {}},
    {"unquoted slash ends the line: blank value", {"Q /tmp/q"}, 1, "$Q/f", 20, "/f", {}},
};

// TITLE comes before ENVIRONMENT, so the ENVIRONMENT keyword is never the first in the record.
TEST_F(RplenvarTest, Replaces) {
  for (const EnvCase& c : envCases) {
    SCOPED_TRACE(c.what);
    setKeys({{"TITLE", {"x"}}, {"ENVIRONMENT", c.env}});
    recapture();
    std::string text = textrec::fit(c.text, c.len);
    files::RPLENVAR(c.option, text);
    EXPECT_EQ(text, textrec::fit(c.expect, c.len));
    EXPECT_EQ(errLines(), c.err);
  }
}

// Option 2 writes the report with *** instead of ### and ends the run with status 1 at the first
// problem: for ${A}${B} only A is reported, and B is never reached.
TEST_F(RplenvarTest, OptionTwoEndsRunAtFirstProblem) {
  const struct {
    std::string text;
    std::string msg;
  } cases[] = {
      {"${A}${B}", " *** SR RPLENVAR: Variable A not resolved in: ${A}${B}"},
      {"x${A", R"( *** SR RPLENVAR: "}" is missing in: x${A)"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    setKeys({{"ENVIRONMENT", {R"("Z" "z")"}}});
    recapture();
    std::string text = textrec::fit(c.text, 255);
    EXPECT_EQ(endStatus([&] { files::RPLENVAR(2, text); }), 1);
    EXPECT_EQ(errLines(), (Lines{"", c.msg, ""}));
  }
}

// No keywords are set here, so ${USER} finds no value, stays as written and is warned about under
// option 1.
TEST_F(RplenvarTest, NoInputFileLeavesReferencesUnresolved) {
  recapture();
  std::string text = textrec::fit("${USER}", 80);
  files::RPLENVAR(1, text);
  EXPECT_EQ(text, textrec::fit("${USER}", 80));
  EXPECT_EQ(errLines(),
            (Lines{"", " ### SR RPLENVAR: Variable USER not resolved in: ${USER}", ""}));
}

// RPLENVAR looks up ENVIRONMENT again after each read. At the second read it moves from third to
// first place and the third place holds B, yet second is still found. At the third read it is
// absent, so ${U} stays, with no warning under option 0.
TEST_F(RplenvarTest, FollowsTheKeywordWhenTheInputFileChanges) {
  setKeys({{"A", {"1"}}, {"B", {"2"}}, {"ENVIRONMENT", {R"("U" "first")"}}});
  std::string text = textrec::fit("${U}", 20);
  files::RPLENVAR(0, text);
  EXPECT_EQ(textrec::trimmed(text), "first");

  // Read again: the keyword now stands elsewhere, and the old place holds another.
  setKeys({{"ENVIRONMENT", {R"("U" "second")"}}, {"A", {"1"}}, {"B", {"2"}}, {"C", {"3"}}});
  text = textrec::fit("${U}", 20);
  files::RPLENVAR(0, text);
  EXPECT_EQ(textrec::trimmed(text), "second");

  setKeys({{"A", {"1"}}});
  text = textrec::fit("${U}", 20);
  files::RPLENVAR(0, text);
  EXPECT_EQ(textrec::trimmed(text), "${U}");
}

}  // namespace
