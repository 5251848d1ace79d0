// Handing out keyword values, and the small helpers of the reader.
#include <string>
#include <vector>

#include "fixture.h"
#include "inpkey/inpkey.h"
#include "textrec/fixtext.h"

namespace inpkey_test {
namespace {

using inpkey::inpKey;
using inpkey::READKEYS;

// The not-found report: a blank line, the message, the input file name after 18 blanks, and a
// blank line.
std::string notFound(const std::string& key, const std::string& file) {
  return lines({"", " *** SR READKEYS: Keyword \"" + key + "\" not found.",
                blanks(18) + "Input file name:  " + file, ""});
}

// Of two RMSMAX lines the first is returned, and trailing blanks in the key do not matter. A
// count-0 keyword gives one blank value, and a blank key gives the input file name. "*" lists
// every keyword name in file order, duplicates included and cut to 32, and a long name is found by
// its cut form.
TEST_F(InpkeyTest, ReadkeysGivesValuesNamesAndFileName) {
  const std::string name = readInput(
      "RMSMAX 1 12\n"
      "OUTPUT 2\n A\n B\n"
      "DELPHS 0\n"
      "RMSMAX 1 99\n"
      "ABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789WXYZ 1 long\n");
  struct Case {
    std::string key;
    std::vector<std::string> values;
  };
  const std::vector<Case> cases = {
      {"RMSMAX", {"12"}},  // the first of two
      {"RMSMAX   ", {"12"}},
      {"OUTPUT", {"A", "B"}},
      {"DELPHS", {""}},
      {"", {name}},
      {"*", {"RMSMAX", "OUTPUT", "DELPHS", "RMSMAX", "ABCDEFGHIJKLMNOPQRSTUVWXYZ012345"}},
      {"ABCDEFGHIJKLMNOPQRSTUVWXYZ012345", {"long"}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.key);
    // Two stale entries check that the answer replaces the caller's list rather than being merged
    // into it.
    std::vector<std::string> v = {"stale", "stale"};
    int irc = -1;
    READKEYS(c.key, v, irc);
    EXPECT_EQ(irc, 0);
    EXPECT_EQ(trimmedAll(v), c.values);
    for (const auto& s : v) EXPECT_EQ(s.size(), 255u);
  }
  EXPECT_EQ(errText(), "");
}

// A caller that asks with one list again and again gets each answer as if
// the list were new: nothing of a longer list or a longer value stays behind.
TEST_F(InpkeyTest, ReadkeysRebuildsTheCallersListEachTime) {
  const std::string name = readInput(
      "OUTPUT 3\n LONGNAME_OF_THE_FIRST_FILE.OUT\n B\n C\n"
      "SHORT 1 x\n");
  struct Case {
    std::string key;
    int irc;
    std::vector<std::string> values;
  };
  // An unknown keyword gives return code 1 and a single blank value, even after a list of three.
  const std::vector<Case> cases = {
      {"OUTPUT", 0, {"LONGNAME_OF_THE_FIRST_FILE.OUT", "B", "C"}},
      {"SHORT", 0, {"x"}},
      {"OUTPUT", 0, {"LONGNAME_OF_THE_FIRST_FILE.OUT", "B", "C"}},
      {"NOSUCH", 1, {""}},
      {"*", 0, {"OUTPUT", "SHORT"}},
      {"", 0, {name}},
      {"SHORT", 0, {"x"}},
  };
  std::vector<std::string> v;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.key);
    int irc = -1;
    READKEYS(c.key, v, irc);
    EXPECT_EQ(irc, c.irc);
    EXPECT_EQ(trimmedAll(v), c.values);
    for (const auto& s : v) EXPECT_EQ(s.size(), 255u);
  }
  // Only the unknown keyword writes a report.
  EXPECT_EQ(errText(), notFound("NOSUCH", name));
}

// Views and copies of one look-up agree, blank-padded, with the same return
// code and the same message; the views are of the record's own values.
TEST_F(InpkeyTest, ReadkeysViewsAgreeWithTheCopies) {
  readInput("OUTPUT 3\n A\n B\n C\nEMPTY 0\n");
  const std::string keys[] = {"OUTPUT", "EMPTY", "*", "", "NOSUCH", "DUMMY_KEY"};
  for (const std::string& key : keys) {
    SCOPED_TRACE(key);
    const std::string before = errText();
    std::vector<std::string> copies;
    int ircCopies = -1;
    READKEYS(key, copies, ircCopies);
    const std::string afterCopies = errText();
    const std::string message = afterCopies.substr(before.size());
    // Four stale views, more than any answer holds, check that the view list is cut down to the
    // answer's size as well.
    std::vector<std::string_view> views = {"stale", "stale", "stale", "stale"};
    int ircViews = -1;
    READKEYS(key, views, ircViews);
    EXPECT_EQ(ircViews, ircCopies);
    // The view form writes its own copy of any report, so the error text grows by the same message
    // again.
    EXPECT_EQ(errText(), afterCopies + message) << "the same message once more";
    ASSERT_EQ(views.size(), copies.size());
    for (std::size_t j = 0; j < views.size(); ++j) {
      EXPECT_TRUE(textrec::eqPadded(views[j], copies[j])) << j;
    }
  }
  std::vector<std::string_view> views;
  int irc = -1;
  READKEYS("OUTPUT", views, irc);
  // The views point into the values stored in inpKey, so they rely on the record staying unchanged
  // while they are used.
  EXPECT_EQ(views[1].data(), inpKey.keys[0].value[1].data());
}

TEST_F(InpkeyTest, ReadkeysReportsMissingKeywords) {
  const std::string name = readInput("RMSMAX 1 12\nABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789WXYZ 1 x\n");
  // The lookup is case sensitive. The full 40-character name is not found because only its first
  // 32 characters were stored. Each miss gives return code 1 and one value of 255 blanks.
  for (const std::string key : {"rmsmax", "NOSUCH", "ABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789WXYZ"}) {
    std::vector<std::string> v;
    int irc = 0;
    READKEYS(key, v, irc);
    EXPECT_EQ(irc, 1);
    EXPECT_EQ(v, std::vector<std::string>{blanks(255)});
  }
  std::vector<std::string> v;
  int irc = 0;
  // DUMMY_KEY misses like any other key but writes no report.
  READKEYS("DUMMY_KEY", v, irc);  // reserved: silent
  EXPECT_EQ(irc, 1);
  EXPECT_EQ(v.size(), 1u);
  EXPECT_EQ(errText(), notFound("rmsmax", name) + notFound("NOSUCH", name) +
                           notFound("ABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789WXYZ", name));
}

TEST_F(InpkeyTest, ReadkeysOnFileWithoutKeywords) {
  const std::string name = readInput("! nothing\n\n");
  EXPECT_EQ(inpKey.nKey, 0);
  EXPECT_EQ(inpKey.status, 2);
  std::vector<std::string> v;
  int irc = 1;
  // With no keywords, "*" succeeds with an empty list, while a named keyword is still reported as
  // missing.
  READKEYS("*", v, irc);
  EXPECT_EQ(irc, 0);
  EXPECT_TRUE(v.empty());
  READKEYS("RMSMAX", v, irc);
  EXPECT_EQ(irc, 1);
  EXPECT_EQ(errText(), notFound("RMSMAX", name));
}

TEST_F(InpkeyTest, ReadkeysBeforeTheFileIsReadIsSilent) {
  // With status 0 or 1 the file counts as unread. Every key, including "" and "*", then gives
  // return code 1 and one blank value, with no report.
  for (int status : {0, 1}) {
    inpKey.status = status;
    for (const std::string key : {"", "*", "RMSMAX"}) {
      std::vector<std::string> v = {"x", "y"};
      int irc = 0;
      READKEYS(key, v, irc);
      EXPECT_EQ(irc, 1);
      EXPECT_EQ(v, std::vector<std::string>{blanks(255)});
    }
  }
  EXPECT_EQ(errText(), "");
}

// Each argument after the program name is cut to 255 characters and loses its trailing blanks. The
// arguments are joined with one blank, shifted left and then fitted to the caller's length. For
// example, 127 a's, a blank and 127 b's fill 255 exactly, so a third argument Z is lost, and an
// empty first argument still leaves B at the start.
TEST(Argline, JoinsTheArguments) {
  struct Case {
    std::vector<const char*> args;
    std::size_t len;
    std::string expect;  // trimmed
  };
  const std::string a300(300, 'a');
  const std::string a255(255, 'a');
  const std::string a127(127, 'a');
  const std::string b127(127, 'b');
  const std::vector<Case> cases = {
      {{}, 20, ""},
      {{"A.INP", "X"}, 255, "A.INP X"},
      {{"A.INP  ", "  X"}, 255, "A.INP   X"},
      {{"", "B"}, 255, "B"},
      {{"ABCDEFGH", "X"}, 8, "ABCDEFGH"},  // cut only after the left shift
      {{a300.c_str(), "X"}, 300, std::string(255, 'a') + " X"},
      {{a255.c_str()}, 255, a255},
      {{a300.c_str()}, 255, a255},
      {{a127.c_str(), b127.c_str()}, 255, a127 + " " + b127},
      {{a127.c_str(), b127.c_str(), "Z"}, 255, a127 + " " + b127},
  };
  for (const auto& c : cases) {
    std::vector<const char*> argv = {"ptscan"};
    argv.insert(argv.end(), c.args.begin(), c.args.end());
    runprot::setCommandLine(static_cast<int>(argv.size()), argv.data());
    std::string text(c.len, '?');
    inpkey::ARGLINE(text);
    EXPECT_EQ(text.size(), c.len);
    EXPECT_EQ(std::string(textrec::trimmed(text)), c.expect);
  }
  // Clears the command line so later tests see no arguments.
  runprot::setCommandLine(0, nullptr);
}

// first is the 1-based position of the first match, or 0 when there is none. For example, "aa" in
// "xaaaa" matches at positions 2, 3 and 4, giving a count of 3 and a first of 2. An empty pattern
// counts 0.
TEST(Cntstr, CountsOverlappingOccurrences) {
  struct Case {
    std::string pattern, text;
    int count, first;
  };
  const std::vector<Case> cases = {
      {"\"", "ENV 1 \"USER\" \"ABC\"", 4, 7},
      {"\"", "no quotes", 0, 0},
      {"aa", "xaaaa", 3, 2},
      {"ab", "ab", 1, 1},
      {"abc", "ab", 0, 0},
      {"", "abc", 0, 0},
  };
  for (const auto& c : cases) {
    int first = -1;
    EXPECT_EQ(inpkey::CNTSTR(c.pattern, c.text, first), c.count) << c.pattern << " in " << c.text;
    EXPECT_EQ(first, c.first) << c.pattern << " in " << c.text;
  }
}

TEST_F(InpkeyTest, NextlineShiftsOnlyWhenAsked) {
  writeFile("N.TXT", "   ! not a comment unshifted\n\n  KEY 1 x\n");
  // Without the shift, a line whose ! follows leading blanks comes back as it stands. With the
  // shift, it becomes a comment and is passed over along with the blank line, so the keyword line
  // comes back left-aligned.
  for (int adjust : {0, 1}) {
    // The unit is opened again on each pass so that both passes read from the start of the file.
    ASSERT_EQ(textrec::openUnit(40, path("N.TXT"), {.status = textrec::OpenStatus::oldFile}), 0);
    const std::string line = inpkey::NEXTLINE(40, adjust);
    EXPECT_EQ(line.size(), 255u);
    if (adjust == 0) {
      EXPECT_EQ(std::string(textrec::trimmed(line)), "   ! not a comment unshifted");
    } else {
      EXPECT_EQ(std::string(textrec::trimmed(line)), "KEY 1 x");
    }
    textrec::closeUnit(40);
  }
}

}  // namespace
}  // namespace inpkey_test
