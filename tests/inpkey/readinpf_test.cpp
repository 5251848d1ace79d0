// Reading the input file into the keyword record.
#include <cerrno>
#include <string>
#include <vector>

#include "fixture.h"
#include "inpkey/inpkey.h"
#include "support/failing_calls.h"

namespace inpkey_test {
namespace {

using inpkey::inpKey;

struct ReadCase {
  const char* what;
  std::string file;
  KeyList keys;        // names and values, trimmed
  int failedRead = 0;  // the read of the file that fails, 0 for none
};

// Makes the nth read of the input file from now on fail; its reads hand
// out one line each.
void failRead(const std::string& file, int nth) {
  // A count of 0 or less arms nothing. Otherwise the nth read call on that file fails with EIO.
  if (nth > 0) {
    testsupport::failCall({.file = file, .call = testsupport::Call::read, .nth = nth, .err = EIO});
  }
}

// Keyword names and trimmed values of inpKey.
KeyList storedKeys() {
  // Keeps the file order and any duplicates, so the comparison checks order as well as content.
  KeyList out;
  for (const auto& k : inpKey.keys) {
    out.emplace_back(std::string(textrec::trimmed(k.name)), trimmedAll(k.value));
  }
  return out;
}

// Covers a leading comment, a quoted value on a count-1 line, a count-0 keyword, value lines with
// a comment between them, and a count-1 line whose value starts with a double quote.
const std::string sample =
    "! options of one run\n"
    "TITLE 1  \"Extract PTSOLV program output\"\n"
    "DELPHS 0\n"
    "OUTPUT 3\n"
    "  ABCD0010.OUT\n"
    "  ! a comment between the values\n"
    "  EFGH0010.OUT\n"
    "  IJKL0010.OUT\n"
    "ENVIRONMENT 1  \"USER\" \"ABC\"\n";

std::vector<ReadCase> readCases() {
  // At 40 characters, this name checks that keyword names are cut to 32.
  const std::string name40 = "ABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789WXYZ";
  // The cases show the line rules. Lines whose first non-blank is !, # or * are comments. A count
  // of 2 or more takes its values from the following lines and ignores a value on the keyword
  // line. Items are separated by blanks or commas, only the first value item is kept, and a slash
  // ends it unless it is inside quotes. A # at each end of a value, or of each quoted piece, is
  // removed. A double quote between the marks keeps the piece whole.
  return {
      {"sample file",
       sample,
       {{"TITLE", {"Extract PTSOLV program output"}},
        {"DELPHS", {""}},
        {"OUTPUT", {"ABCD0010.OUT", "EFGH0010.OUT", "IJKL0010.OUT"}},
        {"ENVIRONMENT", {"\"USER\" \"ABC\""}}}},
      {"only comments and blank lines", "! one\n\n   # two\n* three\n   \n", {}},
      {"comments and blank lines between values",
       "K 2\n# c1\n\n  ! c2\n  V1\n\n* c3\n  V2\nL 1 x\n",
       {{"K", {"V1", "V2"}}, {"L", {"x"}}}},
      {"a value on a line of count 3 is ignored",
       "K 3 IGNORED\nA\nB\nC\n",
       {{"K", {"A", "B", "C"}}}},
      {"indented keyword lines and separators",
       "    K1   1   'a b, c/d'\n   K2,1,plain,rest\nK3 1 cut/here\n",
       {{"K1", {"a b, c/d"}}, {"K2", {"plain"}}, {"K3", {"cut"}}}},
      {"an empty quoted value is blank", "K 1 \"\"\n", {{"K", {""}}}},
      {"a name of 40 characters is cut to 32", name40 + " 1 v\n", {{name40.substr(0, 32), {"v"}}}},
      {"verbatim value lines keep their quotes",
       "TAB 2\n  \"A\"  \"1\" \"x\"\n  \"B C\" rest\n",
       {{"TAB", {"\"A\"  \"1\" \"x\"", "B C"}}}},
      {"a line of count 1 is verbatim from its first double quote",
       "ENV 1 x \"U\" \"V\"  \n",
       {{"ENV", {"\"U\" \"V\""}}}},
      {"a value wrapped in # loses them", "K 1 #abc#\n", {{"K", {"abc"}}}},
      {"a single # stays", "K 1 #\n", {{"K", {"#"}}}},
      {"two # become blank", "K 1 ##\n", {{"K", {""}}}},
      {"quoted pieces lose their # marks", "K 1 \"#P1#\" \"#P2#\"\n", {{"K", {"\"P1\" \"P2\""}}}},
      {"a quoted ## becomes an empty pair", "K 1 \"##\" \"a\"\n", {{"K", {"\"\" \"a\""}}}},
      {"the shortest quoted piece, in a value wrapped in #", "K 1 '#\"##\"#'\n", {{"K", {"\"\""}}}},
      {"each of several pieces up to the last character",
       "K 1 \"#a#\" \"#bb#\" \"#c#\"\n",
       {{"K", {"\"a\" \"bb\" \"c\""}}}},
      {"a double quote between the # marks keeps the piece",
       "K 1 \"#a\"b#\" x\n",
       {{"K", {"\"#a\"b#\" x"}}}},
      {"marks of a value line are removed too",
       "K 2\n\"#v1#\"\n\"#a#\" \"b\" \"c\"\n",
       {{"K", {"v1", "\"a\" \"b\" \"c\""}}}},
      {"duplicates are kept in file order",
       "K 1 first\nL 0\nK 1 second\n",
       {{"K", {"first"}}, {"L", {""}}, {"K", {"second"}}}},
      {"CR LF line ends", "K 1 a\r\nL 2\r\nb\r\nc\r\n", {{"K", {"a"}}, {"L", {"b", "c"}}}},
      // A read error is the end of the file: the keywords before it are read.
      {"a read error after the first keyword line", "A 1 a\nB 1 b\nC 1 c\n", {{"A", {"a"}}}, 2},
  };
}

TEST_F(InpkeyTest, ReadsKeywordsAndValues) {
  for (const auto& c : readCases()) {
    SCOPED_TRACE(c.what);
    inpKey = inpkey::t_inpkey{};
    // Armed before readInput writes the file. Writing makes no read calls, so the count starts
    // with the reader's first read.
    failRead(path("TEST.INP"), c.failedRead);
    const std::string name = readInput(c.file);
    // Status 2 marks a file that has been read, even when a read error stopped it early.
    EXPECT_EQ(inpKey.status, 2);
    // nKey counts keyword lines, duplicates included.
    EXPECT_EQ(inpKey.nKey, static_cast<int>(c.keys.size()));
    EXPECT_EQ(storedKeys(), c.keys);
    EXPECT_EQ(std::string(textrec::trimmed(inpKey.filNam)), name);
    // The reader leaves the auxiliary unit closed after it has finished.
    EXPECT_FALSE(textrec::unitOpen(runprot::auxLfn));
    for (const auto& k : inpKey.keys) {
      // Names are stored padded to 32 characters and values padded to 255.
      EXPECT_EQ(k.name.size(), 32u);
      for (const auto& v : k.value) EXPECT_EQ(v.size(), 255u);
    }
  }
  EXPECT_EQ(errText(), "");
}

TEST_F(InpkeyTest, LongLinesAreCutAt255) {
  // "K 1 " plus 296 x's is a 300-character line. Cutting it at 255 leaves 251 x's as the value,
  // padded with 4 blanks. The 300 y's on a value line keep exactly 255.
  readInput("K 1 " + std::string(296, 'x') + "\nL 2\n" + std::string(300, 'y') + "\nz\n");
  ASSERT_EQ(inpKey.nKey, 2);
  EXPECT_EQ(inpKey.keys[0].value[0], std::string(251, 'x') + blanks(4));
  EXPECT_EQ(inpKey.keys[1].value[0], std::string(255, 'y'));
  EXPECT_EQ(std::string(textrec::trimmed(inpKey.keys[1].value[1])), "z");
}

TEST_F(InpkeyTest, MoreThan1000BlankLinesEndTheFile) {
  const std::string gap1000(1000, '\n');
  // gap1000 plus one more line feed makes 1001 blank lines after B, so C and D are never read.
  readInput("A 1 a\n" + gap1000 + "B 1 b\n" + gap1000 + "\n" + "C 1 c\nD 1 d\n");
  // 1000 blank lines are passed; the 1001st ends the reading there.
  KeyList expect = {{"A", {"a"}}, {"B", {"b"}}};
  EXPECT_EQ(storedKeys(), expect);
  EXPECT_EQ(inpKey.status, 2);
}

TEST_F(InpkeyTest, CommentLinesDoNotCountAsBlank) {
  std::string comments;
  for (int i = 0; i < 1500; ++i) comments += "! comment\n";
  // 1500 comment lines pass without ending the read, so only truly blank lines count toward the
  // limit.
  readInput("A 1 a\n" + comments + "B 1 b\n");
  EXPECT_EQ(inpKey.nKey, 2);
}

TEST_F(InpkeyTest, DeleteListResolvesKeywordNames) {
  readInput(
      "FILBAD 1 BAD.LST\n"
      "DELETE_FILES 3\n"
      "  FILBAD\n"
      "  \"/tmp/plain.txt\"\n"
      "  FIL_OK\n"
      "FILBAD 1 SECOND.LST\n");
  // A value that names a keyword is replaced by that keyword's value. FILBAD becomes BAD.LST, not
  // the later SECOND.LST. FIL_OK, which names no keyword, and the quoted path stay as they are.
  ASSERT_EQ(inpKey.nDel, 3);
  EXPECT_EQ(trimmedAll(inpKey.delFil),
            (std::vector<std::string>{"BAD.LST", "/tmp/plain.txt", "FIL_OK"}));
  for (const auto& d : inpKey.delFil) EXPECT_EQ(d.size(), 255u);
}

TEST_F(InpkeyTest, LaterDeleteFilesReplacesTheList) {
  // The second DELETE_FILES replaces the list rather than adding to it. A later count of 0 leaves
  // the list empty.
  readInput("DELETE_FILES 2\n A\n B\nDELETE_FILES 1 C\n");
  EXPECT_EQ(inpKey.nDel, 1);
  EXPECT_EQ(trimmedAll(inpKey.delFil), std::vector<std::string>{"C"});
  readInput("DELETE_FILES 0\nX 1 y\n");
  EXPECT_EQ(inpKey.nDel, 0);
  EXPECT_TRUE(inpKey.delFil.empty());
}

TEST_F(InpkeyTest, SameNameIsReadOnce) {
  const std::string name = readInput("K 1 old\n");
  writeFile("TEST.INP", "K 1 new\n");
  // The same name as the file already read causes no new read, so the old value stays.
  inpkey::READINPF(name, inpKey);
  EXPECT_EQ(std::string(textrec::trimmed(inpKey.keys.at(0).value[0])), "old");

  // Another file is read afresh.
  const std::string other = writeFile("OTHER.INP", "L 1 x\n");
  // A different name replaces every stored keyword; nothing of K remains.
  inpkey::READINPF(other, inpKey);
  EXPECT_EQ(storedKeys(), (KeyList{{"L", {"x"}}}));
}

TEST_F(InpkeyTest, BlankNameTakesTheCommandLine) {
  const std::string name = readInput("K 1 old\n");
  writeFile("TEST.INP", "K 1 new\n");
  const char* argv[] = {"ptscan", name.c_str()};
  runprot::setCommandLine(2, argv);
  // With a blank name, the name is taken from the command line arguments. The file is read again
  // even though that name equals the one already read, so the new value appears.
  inpkey::READINPF("", inpKey);  // read again: the name is not given
  EXPECT_EQ(std::string(textrec::trimmed(inpKey.filNam)), name);
  EXPECT_EQ(std::string(textrec::trimmed(inpKey.keys.at(0).value[0])), "new");
}

struct BadCase {
  const char* what;
  std::string file;
  std::string message;
  std::string line;    // as shown in the report
  int failedRead = 0;  // the read of the file that fails, 0 for none
};

// Each bad line ends the run with status 1. The report is a blank line, the message, "panel:" with
// the file path, "line :" with the line stripped of leading blanks, and a blank line. Only this
// start of the error text is compared.
TEST_F(InpkeyTest, UnusableLinesEndTheRun) {
  const std::vector<BadCase> cases = {
      {"count not an integer", "A 1 a\n  K X\n", "*** SR READKEYS: Error decoding keyword line",
       "K X"},
      {"a line with a single item", "A 1 a\nK\n", "*** SR READKEYS: Error decoding keyword line",
       "K"},
      {"a negative count", "K -1\n", "*** SR READKEYS: Negative number of values in keyword line",
       "K -1"},
      {"count 1 without a value", "A 0\nK 1\n", "*** SR READKEYS: Error decoding keyword value",
       "K 1"},
      {"a value list cut short", "K 3\n a\n b\n",
       "*** SR READKEYS: Value list cut short by the end of the file", "K 3"},
      {"a value list cut by 1001 blank lines", "K 2\n a\n" + std::string(1001, '\n') + "b\n",
       "*** SR READKEYS: Value list cut short by the end of the file", "K 2"},
      // Read calls: A, K, b, c; again A, K, b, c. The end is known from
      // the size of the file, without a call.
      {"a read error in a value list, first pass", "A 1 a\nK 2\n b\n c\n",
       "*** SR READKEYS: Value list cut short by the end of the file", "K 2", 4},
      {"a read error in a value list, second pass", "A 1 a\nK 2\n b\n c\n",
       "*** SR READKEYS: Value list cut short by the end of the file", "K 2", 7},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    inpKey = inpkey::t_inpkey{};
    recapture();
    failRead(path("TEST.INP"), c.failedRead);
    // readInputEnds gives -1 if the run goes on, so a reader that does not stop also fails here.
    EXPECT_EQ(readInputEnds(c.file), 1);
    const std::string expect = lines({"", c.message, "                 panel: " + path("TEST.INP"),
                                      "                 line : " + c.line, ""});
    const std::string err = errText();
    EXPECT_EQ(err.substr(0, expect.size()), expect);
  }
}

TEST_F(InpkeyTest, MissingInputFileEndsTheRun) {
  int status = -1;
  // Called directly on a path that is never written, so the open itself fails and the run ends by
  // throwing RunEnded.
  try {
    inpkey::READINPF(path("NOSUCH.INP"), inpKey);
  } catch (const RunEnded& e) {
    status = e.exitStatus;
  }
  EXPECT_EQ(status, 1);
  const std::string err = errText();
  // The open failure is reported by OPNERR, and the report names readInpf as the caller.
  EXPECT_NE(err.find(" *** SR OPNERR: OPEN FAILED\n"), std::string::npos) << err;
  EXPECT_NE(err.find("PGM./SUBR.:   readInpf\n"), std::string::npos) << err;
}

}  // namespace
}  // namespace inpkey_test
