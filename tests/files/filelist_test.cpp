/*
 * Checks the file-list routines against fixed cases: splitting a file name into its parts, the
 * significant length of a text, a file table whose rows read blank until written, reading a list
 * keyword and its derived columns into a table (GTFILE and GTFILE2), and printing a list as blocks
 * of columns (PRFILE). The tests on FilesTest set keyword values with setKeys, most call recapture
 * next, and then read the printed standard output and error back with outLines and errLines.
 * Limits that end the run are checked through endStatus, which gives the status the routine ended
 * with.
 */
#include "files/filelist.h"

#include <optional>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

#include "files_fixture.h"

namespace {

using Lines = std::vector<std::string>;
using textrec::fit;

// One SPLITFIL call: the option, the name passed in, the irc expected, the four parts expected
// when irc is 0, and the name as it must read after the call.
struct SplitCase {
  int option;
  std::string name;
  int irc;
  std::string device, dir, namePart, ext;
  std::string adjusted;  // the name argument afterwards
};

TEST(Splitfil, Parts) {
  // Option 1 keeps the separators with the parts ("C:", "\DIR\", "NAME.") and left-adjusts the
  // name in its length; option 0 drops them. A dot inside the directory ("V1.0") is no extension,
  // and "/" is no directory separator. irc is 1 for an all-blank name and 2 for names such as a
  // colon after the device, an empty name part or a lone dot.
  const SplitCase cases[] = {
      {1, R"(C:\DIR\NAME.EXT)", 0, "C:", R"(\DIR\)", "NAME.", "EXT", R"(C:\DIR\NAME.EXT)"},
      {0, R"(C:\DIR\NAME.EXT)", 0, "C", R"(\DIR)", "NAME", "EXT", R"(C:\DIR\NAME.EXT)"},
      {0, "NAME", 0, "", "", "NAME", "", "NAME"},
      {1, "   NAME.X  ", 0, "", "", "NAME.", "X", "NAME.X     "},
      {1, "    ", 1, "", "", "", "", "    "},
      {1, R"(C:\DIR\A:B)", 2, "", "", "", "", R"(C:\DIR\A:B)"},
      {1, "A.B:C", 2, "", "", "", "", "A.B:C"},
      {1, R"(C:\V1.0\NAME)", 0, "C:", R"(\V1.0\)", "NAME", "", R"(C:\V1.0\NAME)"},
      {0, "/home/u/a.obs", 0, "", "", "/home/u/a", "obs", "/home/u/a.obs"},
      {0, R"(C:\DIR\)", 2, "C", R"(\DIR)", "", "", R"(C:\DIR\)"},
      {1, R"(C:\DIR\.)", 2, "C:", R"(\DIR\)", ".", "", R"(C:\DIR\.)"},
      {0, R"(\.X)", 2, "", "", "", "X", R"(\.X)"},
      {1, R"(:\N.X)", 0, ":", "\\", "N.", "X", R"(:\N.X)"},
  };
  for (const SplitCase& c : cases) {
    SCOPED_TRACE(std::to_string(c.option) + " \"" + c.name + "\"");
    std::string name = c.name;
    files::FileParts parts;
    // node, version and irc start with values the routine must overwrite, so each case, error
    // returns included, proves that both parts are blanked and irc is set.
    parts.node = "junk";
    parts.version = "junk";
    int irc = -1;
    files::SPLITFIL(c.option, name, parts, irc);
    EXPECT_EQ(irc, c.irc);
    EXPECT_EQ(name, c.adjusted);
    EXPECT_TRUE(textrec::isBlank(parts.node));
    EXPECT_TRUE(textrec::isBlank(parts.version));
    // On an error only irc, the name and the blanked parts are compared.
    if (c.irc != 0) continue;
    EXPECT_TRUE(textrec::eqPadded(parts.device, c.device)) << parts.device;
    EXPECT_TRUE(textrec::eqPadded(parts.dir, c.dir)) << parts.dir;
    EXPECT_TRUE(textrec::eqPadded(parts.name, c.namePart)) << parts.name;
    EXPECT_TRUE(textrec::eqPadded(parts.ext, c.ext)) << parts.ext;
  }
}

TEST(Lensig, IgnoresTrailingBlanksAndNuls) {
  // The count ends at the last character that is neither blank nor NUL: in "AB\0 C \0" that is the
  // C at index 4, giving 5, so a NUL inside the text does not end it.
  EXPECT_EQ(files::LENSIG(""), 0);
  EXPECT_EQ(files::LENSIG(std::string(" \0 \0", 4)), 0);
  EXPECT_EQ(files::LENSIG(std::string("AB\0 C \0", 7)), 5);
}

// Rows are made when first written; the ones not written yet must read as
// blank entries of the table's length, and a new shape forgets what was
// written before.
TEST(FileTable, RowsNotWrittenReadBlankAndResizeForgetsWrittenOnes) {
  files::FileTable table;
  // Two columns, 1000 rows, entries of 255 characters; only row 3 of column 2 is written.
  table.resize(2, 1000, 255);
  table.at(2, 3) = fit("C.OBS", 255);
  // The reads below go through the const at, which must answer blank for rows that were never
  // made.
  const files::FileTable& view = table;
  EXPECT_EQ(view.at(2, 3), fit("C.OBS", 255));
  // The unwritten column of the written row, the rows next to it and the last row 1000.
  for (const auto& [col, row] : {std::pair{1, 1}, {2, 2}, {1, 3}, {1, 4}, {2, 1000}}) {
    SCOPED_TRACE(testing::Message() << col << "," << row);
    EXPECT_EQ(view.at(col, row), std::string(255, ' '));
  }
  // Rows count from 1: row 0 and row 1001 are outside, through both the const and the non-const
  // at.
  EXPECT_THROW((void)view.at(1, 1001), std::out_of_range);
  EXPECT_THROW((void)table.at(1, 0), std::out_of_range);

  // After the new shape, row 3, written at 255 characters, reads as 32 blanks.
  table.resize(1, 5, 32);
  EXPECT_EQ(view.at(1, 3), std::string(32, ' '));
  table.makeRows(99);  // no further than the table's rows
  EXPECT_EQ(view.at(1, 5), std::string(32, ' '));
  EXPECT_THROW((void)view.at(1, 6), std::out_of_range);
}

class GtfileTest : public FilesTest {};

// The column keywords of a case, the one name listed and the entry expected in column 2.
struct ColumnCase {
  const char* what;
  std::vector<Key> columnKeys;
  std::string listed;
  std::string column2;
};

// Column 2 is the listed name with its extension replaced by the EXT value, which is left-adjusted
// and cut to three characters, and its directory by the PTH value, given a separator when it ends
// without one; with no EXT value the entry is the directory alone, and with no keywords it is
// blank.
const ColumnCase gtfileCases[] = {
    {"extension", {{"FILLST_EXT_COL_2", {"CZH"}}}, R"(C:\A\B.OBS)", R"(C:\A\B.CZH)"},
    {"extension, name without dot", {{"FILLST_EXT_COL_2", {"CZH"}}}, "B", "CZH"},
    {"extension left-adjusted and cut", {{"FILLST_EXT_COL_2", {"  CZHX"}}}, "B.OBS", "B.CZH"},
    {"directory and extension",
     {{"FILLST_EXT_COL_2", {"CZH"}}, {"FILLST_PTH_COL_2", {R"(D:\X)"}}},
     R"(C:\A\B.OBS)",
     R"(D:\X\B.CZH)"},
    {"directory with its separator",
     {{"FILLST_EXT_COL_2", {"CZH"}}, {"FILLST_PTH_COL_2", {R"(D:\X\)"}}},
     R"(C:\A\B.OBS)",
     R"(D:\X\B.CZH)"},
    {"forward slashes",
     {{"FILLST_EXT_COL_2", {"CZH"}}, {"FILLST_PTH_COL_2", {"/data/obs"}}},
     "/run/B.OBS",
     "/data/obs/B.CZH"},
    {"directory without separator is used as it stands",
     {{"FILLST_EXT_COL_2", {"CZH"}}, {"FILLST_PTH_COL_2", {"OBS"}}},
     "/run/B.OBS",
     "OBSB.CZH"},
    {"no extension: blank entry takes the directory",
     {{"FILLST_PTH_COL_2", {"/data"}}},
     "/run/B.OBS",
     "/data/"},
    {"no column keywords", {}, "/run/B.OBS", ""},
};

TEST_F(GtfileTest, DerivedColumns) {
  for (const ColumnCase& c : gtfileCases) {
    SCOPED_TRACE(c.what);
    std::vector<Key> keys = c.columnKeys;
    // A second listed name shows that nFil counts both and that row 3 stays blank.
    keys.push_back({"FILLST", {c.listed, "SECOND.OBS"}});
    setKeys(keys);
    recapture();
    files::FileTable table;
    table.resize(2, 10, 32);
    int nFil = -1;
    files::GTFILE("FILLST", 2, 10, nFil, table);
    EXPECT_EQ(nFil, 2);
    EXPECT_EQ(table.at(1, 1), fit(c.listed, 32));
    EXPECT_EQ(table.at(2, 1), fit(c.column2, 32));
    EXPECT_EQ(table.at(1, 2), fit("SECOND.OBS", 32));
    EXPECT_TRUE(textrec::isBlank(table.at(1, 3)));
  }
}

// A blank first value ends the list, so the X.OUT after it is not read.
TEST_F(GtfileTest, BlankFirstValueIsAnEmptyList) {
  setKeys({{"OUTPUT", {"", "X.OUT"}}});
  files::FileTable table;
  table.resize(1, 1000, 32);
  int nFil = -1;
  files::GTFILE("OUTPUT", 1, 1000, nFil, table);
  EXPECT_EQ(nFil, 0);
  EXPECT_TRUE(textrec::isBlank(table.at(1, 1)));
}

// Six columns pass the column limit; three files pass a limit of 2, and the message names the
// keyword with its blanks as given. The table stays blank because the run ends before any entry is
// written.
TEST_F(GtfileTest, LimitsEndTheRun) {
  const struct {
    const char* what;
    int nCol;
    int maxFil;
    std::string key;
    std::string msg;
  } cases[] = {
      {"too many columns", 6, 10, "FILLST", "  *** gtfile: too many columns:             6"},
      {"too many files, keyword as long as given", 1, 2, "FILLST  ",
       "  *** gtfile: too many files: FILLST              3"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    setKeys({{"FILLST", {"A", "B", "C"}}});
    recapture();
    files::FileTable table;
    table.resize(c.nCol, c.maxFil, 32);
    int nFil = 0;
    EXPECT_EQ(endStatus([&] { files::GTFILE(c.key, c.nCol, c.maxFil, nFil, table); }), 1);
    const Lines err = errLines();
    ASSERT_FALSE(err.empty());
    EXPECT_EQ(err.front(), c.msg);
    EXPECT_TRUE(textrec::isBlank(table.at(1, 1)));
  }
}

// Unlike GTFILE, a missing EXT value drops the extension and a missing PTH value drops the listed
// directory; the EXT value is read free-format, so "'SMT' x" gives SMT.
const ColumnCase gtfile2Cases[] = {
    {"directory, no extension", {{"FILLST_PTH_COL_2", {R"(D:\X\)"}}}, R"(C:\A\B.OBS)", R"(D:\X\B)"},
    {"extension, no directory", {{"FILLST_EXT_COL_2", {"CZH"}}}, R"(C:\A\B.OBS)", "B.CZH"},
    {"both",
     {{"FILLST_EXT_COL_2", {"CZH"}}, {"FILLST_PTH_COL_2", {R"(D:\X)"}}},
     R"(C:\A\B.OBS)",
     R"(D:\X\B.CZH)"},
    {"neither", {}, R"(C:\A\B.OBS)", "B"},
    {"blank extension value counts as none", {{"FILLST_EXT_COL_2", {""}}}, "B.OBS", "B"},
    {"quoted extension read free-format", {{"FILLST_EXT_COL_2", {"'SMT' x"}}}, "B.OBS", "B.SMT"},
};

TEST_F(GtfileTest, Gtfile2DerivedColumns) {
  for (const ColumnCase& c : gtfile2Cases) {
    SCOPED_TRACE(c.what);
    std::vector<Key> keys = c.columnKeys;
    keys.push_back({"FILLST", {c.listed}});
    setKeys(keys);
    recapture();
    files::FileTable table;
    // The routine sets the columns and rows itself but keeps the entry length of 40 set here.
    table.resize(1, 1, 5);  // replaced by the routine
    table.len = 40;
    int nFil = -1;
    files::GTFILE2("FILLST", 2, nFil, table);
    EXPECT_EQ(nFil, 1);
    EXPECT_EQ(table.nCol, 2);
    EXPECT_EQ(table.nRow, 1);
    EXPECT_EQ(table.at(1, 1), fit(c.listed, 40));
    EXPECT_EQ(table.at(2, 1), fit(c.column2, 40));
  }
}

// Unshaped, the table gets one row per value, three here, while nFil counts none, and its entries
// are 32 characters long.
TEST_F(GtfileTest, Gtfile2EmptyListKeepsItsBlankRows) {
  setKeys({{"FILLST", {"", "", ""}}});
  recapture();
  files::FileTable table;
  int nFil = -1;
  files::GTFILE2("FILLST", 1, nFil, table);
  EXPECT_EQ(nFil, 0);
  EXPECT_EQ(table.nRow, 3);
  EXPECT_EQ(table.at(1, 3), fit("", 32));
}

// The list keyword is looked up before and after the column keywords, and a
// missing one is reported at both look-ups, in that order.
TEST_F(GtfileTest, Gtfile2ReportsAMissingListAtEachLookUp) {
  // Only OTHER is set, so every look-up reports a missing keyword.
  setKeys({{"OTHER", {"A"}}});
  recapture();
  files::FileTable table;
  int nFil = -1;
  files::GTFILE2("FILLST", 2, nFil, table);
  EXPECT_EQ(nFil, 0);
  std::vector<std::string> missing;
  for (const std::string& line : errLines()) {
    // The name between Keyword " (nine characters) and the next quote.
    const std::size_t at = line.find("Keyword \"");
    if (at != std::string::npos)
      missing.push_back(line.substr(at + 9, line.find('"', at + 9) - at - 9));
  }
  EXPECT_EQ(missing, (Lines{"FILLST", "FILLST_EXT_COL_2", "FILLST_PTH_COL_2", "FILLST"}));
}

TEST_F(GtfileTest, Gtfile2TooManyColumns) {
  setKeys({{"FILLST", {"A"}}});
  recapture();
  files::FileTable table;
  int nFil = 0;
  // Ten columns are refused with the same message as GTFILE, the count right-aligned.
  EXPECT_EQ(endStatus([&] { files::GTFILE2("FILLST", 10, nFil, table); }), 1);
  const Lines err = errLines();
  ASSERT_FALSE(err.empty());
  EXPECT_EQ(err.front(), "  *** gtfile: too many columns:            10");
}

class PrfileTest : public FilesTest {
 protected:
  // A rule of n dashes after one blank, and a cell of 32 characters plus one blank.
  static std::string dashes(int n) { return " " + std::string(static_cast<std::size_t>(n), '-'); }
  static std::string cell(const std::string& s) { return fit(s, 32) + " "; }
};

// At the default width of 79, names are cut to 32 characters, the column title is left-adjusted,
// rows are numbered in five characters, and the print ends with a closing rule and two empty
// lines.
TEST_F(PrfileTest, OneColumnDefaultWidth) {
  const std::string longName = "/a/very/long/directory/name/of/the/run/ABCD0010.OUT";
  setKeys({{"FILLST", {"ABCD0010.OUT", longName}}, {"FILLST_TXT_COL_1", {"  PTSOLV output"}}});
  recapture();
  files::PRFILE("FILLST", "", 1);
  EXPECT_EQ(outLines(), (Lines{dashes(79), " File  " + cell("PTSOLV output"), dashes(79),
                               "    1  " + cell("ABCD0010.OUT"), "    2  " + cell(longName),
                               dashes(79), "", ""}));
  EXPECT_TRUE(errLines().empty());
}

// The title loses its trailing blanks and is underlined to its length; without a title keyword the
// column reads "Title not specified", and the second error line names that keyword.
TEST_F(PrfileTest, TitleAndMissingColumnTitle) {
  setKeys({{"FILLST", {"A.OUT"}}});
  recapture();
  files::PRFILE("FILLST", "Files of the run  ", 1);
  EXPECT_EQ(outLines(), (Lines{" Files of the run", " ----------------", "", dashes(79),
                               " File  " + cell("Title not specified"), dashes(79),
                               "    1  " + cell("A.OUT"), dashes(79), "", ""}));
  // The missing title keyword is reported by the keyword lookup.
  const Lines err = errLines();
  ASSERT_GE(err.size(), 2u);
  EXPECT_NE(err[1].find("FILLST_TXT_COL_1"), std::string::npos);
}

// With no files, only the header and the closing rule are printed, at width 40.
TEST_F(PrfileTest, EmptyListPrintsHeaderOnly) {
  setKeys({{"FILLST", {""}}, {"FILLST_TXT_COL_1", {"Files"}}});
  recapture();
  files::PRFILE("FILLST", "", 1, {.lineWidth = 40});
  EXPECT_EQ(outLines(),
            (Lines{dashes(40), " File  " + cell("Files"), dashes(40), dashes(40), "", ""}));
}

// At width 79 a block holds two columns, so five columns make blocks of 2, 2 and 1, with a line of
// one blank between them. Columns 2 to 5 take their extensions from the EXT keywords.
TEST_F(PrfileTest, FiveColumnsInThreeBlocks) {
  std::vector<Key> keys{{"OBS", {"/x/A.OBS"}}};
  for (int i = 1; i <= 5; ++i)
    keys.push_back({"OBS_TXT_COL_" + std::to_string(i), {"T" + std::to_string(i)}});
  for (int i = 2; i <= 5; ++i)
    keys.push_back({"OBS_EXT_COL_" + std::to_string(i), {"E" + std::to_string(i)}});
  setKeys(keys);
  recapture();
  files::PRFILE("OBS", "", 5);
  // "/" is no directory separator when a listed name is split.
  const std::string d = dashes(79);
  EXPECT_EQ(outLines(), (Lines{d, " File  " + cell("T1") + cell("T2"), d,
                               "    1  " + cell("/x/A.OBS") + cell("/x/A.E2"), " ", d,
                               " File  " + cell("T3") + cell("T4"), d,
                               "    1  " + cell("/x/A.E3") + cell("/x/A.E4"), " ", d,
                               " File  " + cell("T5"), d, "    1  " + cell("/x/A.E5"), d, "", ""}));
}

// The given table with nFil 1 is printed; the header of the ten-column block is broken over lines,
// the next one starting with two blanks.
TEST_F(PrfileTest, WideBlockContinuesOnFurtherLines) {
  setKeys({{"L", {"A"}}});
  recapture();
  files::FileTable table;
  table.resize(10, 1, 32);
  // 335 characters hold ten columns per block: 21 items per line.
  files::PRFILE("L", "", 10, {.lineWidth = 335, .nFil = 1, .filnam = &table});
  const Lines out = outLines();
  ASSERT_GE(out.size(), 3u);
  EXPECT_EQ(out[1], " File  " + cell("Title not specified") + cell("Title not specified") +
                        cell("Title not specified") + cell("Title not specified") +
                        cell("Title not specified").substr(0, 32));
  EXPECT_EQ(out[2], " " + std::string(" ") + cell("Title not specified") +
                        cell("Title not specified") + cell("Title not specified") +
                        cell("Title not specified") + cell("Title not specified").substr(0, 32));
}

// The given table is printed instead of the LIST values, so IGNORED.OUT never appears.
TEST_F(PrfileTest, GivenTableAndNarrowWidth) {
  setKeys({{"LIST", {"IGNORED.OUT"}}, {"LIST_TXT_COL_1", {"Files"}}});
  recapture();
  files::FileTable table;
  table.resize(1, 3, 255);
  table.at(1, 1) = fit("GIVEN1", 255);
  table.at(1, 2) = fit("GIVEN2", 255);
  files::PRFILE("LIST", "", 1, {.lineWidth = 20, .nFil = 2, .filnam = &table});
  // Below 38 characters a block could not hold a column: 38 is used.
  EXPECT_EQ(outLines(),
            (Lines{dashes(38), " File  " + cell("Files"), dashes(38), "    1  " + cell("GIVEN1"),
                   "    2  " + cell("GIVEN2"), dashes(38), "", ""}));
}

}  // namespace
