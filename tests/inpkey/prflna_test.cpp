// The listing of the run's files in the program output.
#include "inpkey/prflna.h"

#include <string>
#include <vector>

#include "fixture.h"
#include "inpkey/inpkey.h"

namespace inpkey_test {
namespace {

// Builds the listing expected on the output channel: a heading, a 26-dash underline, a blank line,
// a rule of len dashes, the entries, a closing rule and two blank lines. The default of 79 matches
// PRFLNA called without an argument.
std::vector<std::string> withFrame(const std::vector<std::string>& entries, std::size_t len = 79) {
  const std::string sep(len, '-');
  std::vector<std::string> out = {" INPUT AND OUTPUT FILENAMES", " " + sep.substr(0, 26), "",
                                  " " + sep};
  out.insert(out.end(), entries.begin(), entries.end());
  out.insert(out.end(), {" " + sep, "", ""});
  return out;
}

// One listed file: the description in 32 columns from column 2, ": ", the name.
std::string entry(const std::string& descr, const std::string& name) {
  // The description is cut or padded to 32 columns. The name is added whole, so any cut of a long
  // name, as in the 40-character case, has to come from PRFLNA.
  return " " + textrec::fit(descr, 32) + ": " + name;
}

// what labels the failure trace, file is the input text, and entries are the lines expected
// between the rules.
struct ListCase {
  const char* what;
  std::string file;
  std::vector<std::string> entries;
};

// Only keywords that have a DESCR_ line are listed, so MSG_SYSOUT adds nothing. The "tables" and
// "blank name" cases expect an order that differs from the file's, while ZZZ and AAA keep file
// order. A keyword with no values or an empty value lists as " ---", and a description line with
// count 0 lists a blank description.
TEST_F(InpkeyTest, ListsDescribedFiles) {
  const std::string name40 = "/data/campaign/0010/ABCDEFGH0010A.PTSOLV";
  const std::vector<ListCase> cases = {
      {"no description keywords", "SYSOUT 1 OUT.TXT\nMSG_SYSOUT 1 \"Program output\"\n", {}},
      {"tables fix the order",
       "DESCR_SYSOUT 1 \"Program output\"\nSYSOUT 1 PTSCAN.OUT\n"
       "DESCR_MYFILE 1 \"My own file\"\nMYFILE 1 MY.DAT\n"
       "DESCR_CONST 1 \"General constants\"\nCONST 1 CONST.\n",
       {entry("General constants", "CONST."), entry("My own file", "MY.DAT"),
        entry("Program output", "PTSCAN.OUT")}},
      {"unknown keywords in file order",
       "DESCR_ZZZ 1 Z\nZZZ 1 z.txt\nDESCR_AAA 1 A\nAAA 1 a.txt\n",
       {entry("Z", "z.txt"), entry("A", "a.txt")}},
      {"a blank file name",
       "DESCR_FILBAD 0\nFILBAD 0\nDESCR_ABBREV 1 \"Abbreviation table\"\nABBREV 1 \"\"\n",
       {entry("Abbreviation table", " ---"), entry("", " ---")}},
      {"long names and descriptions are cut",
       "DESCR_OUTPUT 1 \"A description that is longer than thirty-two\"\nOUTPUT 1 \"" + name40 +
           "\"\n",
       {entry("A description that is longer tha", name40.substr(0, 32))}},
      {"a verbatim value is listed as it stands",
       "DESCR_ENVIRONMENT 1 Env\nENVIRONMENT 1 \"A\" \"B\"\n",
       {entry("Env", "\"A\" \"B\"")}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    // Restarts both channels so each case compares only its own listing.
    recapture();
    readInput(c.file);
    inpkey::PRFLNA();
    EXPECT_EQ(outText(), lines(withFrame(c.entries)));
    EXPECT_EQ(errText(), "");
  }
}

TEST_F(InpkeyTest, MissingDescribedKeywordIsReported) {
  const std::string name = readInput("DESCR_CLKINP 1 \"Clock file\"\n");
  // The argument sets the width of the rules; the frame below is built with 40 dashes to match.
  inpkey::PRFLNA(40);
  EXPECT_EQ(outText(), lines(withFrame({entry("Clock file", " ---")}, 40)));
  // The listing still shows " ---", and the lookup of the absent keyword also writes the not-found
  // report, naming the input file.
  EXPECT_EQ(errText(), lines({"", " *** SR READKEYS: Keyword \"CLKINP\" not found.",
                              blanks(18) + "Input file name:  " + name, ""}));
}

TEST_F(InpkeyTest, DescriptionOfABlankNameListsTheInputFile) {
  // "DESCR_" with nothing after it asks for a blank keyword, which READKEYS answers with the input
  // file name. The name is then cut to 32 like any other.
  const std::string name = readInput("DESCR_ 1 \"Input file\"\n");
  inpkey::PRFLNA();
  EXPECT_EQ(outText(), lines(withFrame({entry("Input file", name.substr(0, 32))})));
}

}  // namespace
}  // namespace inpkey_test
