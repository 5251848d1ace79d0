// The option checks and their common report.
#include "inpkey/ckopt.h"

#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "fixture.h"
#include "inpkey/inpkey.h"

namespace inpkey_test {
namespace {

using inpkey::CKOPTB;
using inpkey::CKOPTI;
using inpkey::CKOPTN;
using inpkey::DESCRP;

// Sixteen blanks, the width of a prefix such as " *** SR CKOPTI: ", so that every detail line
// starts in the column where the message text begins.
const std::string ind = blanks(16);

// The fixed lines of a report: header, input file, caller and option.
std::vector<std::string> head(const std::string& prefixAndMessage, const std::string& option,
                              const std::string& caller = "PTSCAN") {
  // The leading empty string is the blank line that opens every report. The option line shows the
  // description passed in, or the text of a DESCR_ keyword when the input has one, as in the last
  // radio case.
  return {"", prefixAndMessage, ind + "Input file:  TEST.INP", ind + "Called by:   " + caller,
          ind + "Option:      " + option};
}

// Takes the left list by value and appends to that copy, so reports can be built as head(...) +
// details + more without changing either operand.
std::vector<std::string> operator+(std::vector<std::string> a, const std::vector<std::string>& b) {
  a.insert(a.end(), b.begin(), b.end());
  return a;
}

// One CKOPTB call: the keys the input holds, the keywords checked, the severity (1 error, 0
// warning), how much errCnt should grow, the expected isSet and itemNo, and the expected error
// output (empty: nothing written).
struct BoxCase {
  const char* what;
  KeyList keys;
  std::vector<std::string> keyWords;
  int severity;
  int errAdded;
  bool isSet;
  int itemNo;
  std::vector<std::string> report;
};

TEST_F(InpkeyTest, CheckBoxesAndRadioButtons) {
  const std::string descr = "Delete code and phase files";
  const std::string radio = "Radio set";
  // In these rows itemNo is -7 (initVal) when nothing valid is selected and the check only warns,
  // and -5 (errVal) after an error. A warning row prints "###" instead of "***" and adds nothing
  // to errCnt. A missing keyword is reported by READKEYS and still counts as an error at severity
  // 0.
  const std::vector<BoxCase> cases = {
      {"box set", {{"DELPHS", {"1"}}}, {"DELPHS"}, 1, 0, true, 1, {}},
      {"box off", {{"DELPHS", {"0"}}}, {"DELPHS"}, 1, 0, false, -7, {}},
      {"box empty",
       {{"DELPHS", {""}}},
       {"DELPHS"},
       1,
       1,
       false,
       -5,
       head(" *** SR CKOPTI: An integer string is expected for keyword \"DELPHS\"", descr) +
           std::vector<std::string>{ind + "Bad value:   \" \"  ",
                                    ind + blanks(13) + "An empty string is not allowed here!", ""}},
      {"box holds 2",
       {{"DELPHS", {"2"}}},
       {"DELPHS"},
       1,
       1,
       false,
       -5,
       head(" *** SR CKOPTI: The value for keyword \"DELPHS\" exceeds the range.", descr) +
           std::vector<std::string>{ind + "Bad value:    2",
                                    ind + "Valid range: ( 0 <= value <= 1 )", ""}},
      {"box not an integer, a warning",
       {{"DELPHS", {"yes"}}},
       {"DELPHS"},
       0,
       0,
       false,
       -7,
       head(" ### SR CKOPTI: An integer string is expected for keyword \"DELPHS\"", descr) +
           std::vector<std::string>{
               ind + "Bad value:   \" yes \"",
               ind + blanks(13) + "The string could not be converted to an integer!", ""}},
      {"box missing",
       {{"OTHER", {"1"}}},
       {"DELPHS"},
       0,
       1,
       false,
       -5,
       std::vector<std::string>{"", " *** SR READKEYS: Keyword \"DELPHS\" not found.",
                                blanks(18) + "Input file name:  TEST.INP", ""}},
      {"box with two values",
       {{"DELPHS", {"1", "0"}}},
       {"DELPHS"},
       1,
       1,
       false,
       -5,
       head(" *** SR CKOPTN: Too many items found for keyword \"DELPHS\".", descr) +
           std::vector<std::string>{ind + "Num of items:    2", ind + "Max of items:    1", ""}},
      {"radio 0 1 0",
       {{"R1", {"0"}}, {"R2", {"1"}}, {"R3", {"0"}}},
       {"R1", "R2", "R3"},
       1,
       0,
       true,
       2,
       {}},
      {"radio 1 1 0",
       {{"R1", {"1"}}, {"R2", {"1"}}, {"R3", {"0"}}},
       {"R1", "R2", "R3"},
       1,
       1,
       false,
       -5,
       head(" *** SR CKOPTB: More than one item was selected for a set of radiobottons.", radio) +
           std::vector<std::string>{ind + "Item 1:      R1 = 1", ind + "Item 2:      R2 = 1",
                                    ind + "Item 3:      R3 = 0", ""}},
      {"radio 1 1 0, a warning",
       {{"R1", {"1"}}, {"R2", {"1"}}, {"R3", {"0"}}},
       {"R1", "R2", "R3"},
       0,
       0,
       true,
       2,
       head(" ### SR CKOPTB: More than one item was selected for a set of radiobottons.", radio) +
           std::vector<std::string>{ind + "Item 1:      R1 = 1", ind + "Item 2:      R2 = 1",
                                    ind + "Item 3:      R3 = 0", ""}},
      {"radio none set, a warning",
       {{"R1", {"0"}}, {"R2", {"0"}}},
       {"R1", "R2"},
       0,
       0,
       false,
       -7,  // keeps initVal
       head(" ### SR CKOPTB: No item was selected for a set of radiobottons.", radio) +
           std::vector<std::string>{ind + "Item 1:      R1 = 0", ind + "Item 2:      R2 = 0", ""}},
      {"radio with a described first keyword",
       {{"DESCR_R1", {"Choice of the method"}}, {"R1", {"0"}}, {"R2", {"0"}}},
       {"R1", "R2"},
       1,
       1,
       false,
       -5,
       head(" *** SR CKOPTB: No item was selected for a set of radiobottons.",
            "Choice of the method") +
           std::vector<std::string>{ind + "Item 1:      R1 = 0", ind + "Item 2:      R2 = 0", ""}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    recapture();
    setKeys(c.keys);
    // errCnt starts at 3, so the check is that CKOPTB adds to it rather than resetting it. isSet
    // and itemNo start at values no case expects, so they must be written.
    int errCnt = 3;
    bool isSet = !c.isSet;
    int itemNo = 42;
    // A single keyword is checked as a box under descr, several as a radio set under radio.
    CKOPTB(c.severity, c.keyWords, "PTSCAN", c.keyWords.size() == 1 ? descr : radio, errCnt,
           {.initVal = -7, .errVal = -5, .itemNo = &itemNo, .isSet = &isSet});
    EXPECT_EQ(errCnt, 3 + c.errAdded);
    EXPECT_EQ(isSet, c.isSet);
    EXPECT_EQ(itemNo, c.itemNo);
    // An empty report list gives an empty text, so a case with no report also asserts that nothing
    // was written.
    EXPECT_EQ(errText(), lines(c.report));
  }
}

// With twelve items the item numbers are padded to two digits. "Item  1:     R1" keeps the value
// in the same column as "Item 1:      R1" in a list of three.
TEST_F(InpkeyTest, RadioLabelsAlignToTheListLength) {
  KeyList keys;
  std::vector<std::string> names;
  for (int i = 1; i <= 12; ++i) {
    names.push_back("R" + std::to_string(i));
    keys.push_back({names.back(), {"0"}});
  }
  setKeys(keys);
  int errCnt = 0;
  // All twelve are 0, so no item is selected; at severity 1 this adds one error.
  CKOPTB(1, names, "PTSCAN", "Twelve", errCnt);
  EXPECT_EQ(errCnt, 1);
  const std::string err = errText();
  EXPECT_NE(err.find("\n" + ind + "Item  1:     R1 = 0\n"), std::string::npos) << err;
  EXPECT_NE(err.find("\n" + ind + "Item  9:     R9 = 0\n"), std::string::npos) << err;
  EXPECT_NE(err.find("\n" + ind + "Item 12:     R12 = 0\n"), std::string::npos) << err;
}

// 45 'd' plus EXTRA makes 50 characters, over the limit of 45. The warning about the description
// adds nothing. The one error comes from "x" at severity 1, and that report shows the description
// cut to its first 45 characters.
TEST_F(InpkeyTest, LongDescriptionIsWarnedAboutAndCut) {
  setKeys({{"DELPHS", {"x"}}});
  const std::string descr50 = std::string(45, 'd') + "EXTRA";
  int errCnt = 0;
  bool isSet = true;
  CKOPTB(1, {"DELPHS"}, "PTSCAN", descr50, errCnt, {.isSet = &isSet});
  EXPECT_EQ(errCnt, 1);
  EXPECT_FALSE(isSet);
  const std::vector<std::string> expect =
      std::vector<std::string>{"",
                               " ### SR CKOPTB: Dear programmer, please give a shorter description",
                               ind + "for this option - not more than 45 chr. are possible",
                               ind + "to get a \"nice\" error message.",
                               ind + "You have a description with  50 characters.",
                               ind + "Keyword 1: DELPHS",
                               ""} +
      head(" *** SR CKOPTI: An integer string is expected for keyword \"DELPHS\"",
           std::string(45, 'd')) +
      std::vector<std::string>{
          ind + "Bad value:   \" x \"",
          ind + blanks(13) + "The string could not be converted to an integer!", ""};
  EXPECT_EQ(errText(), lines(expect));
}

// Holds only the inputs of a CKOPTI call: the loop points opt's output fields at its own locals.
// The result vector has resultSize entries, and the int fields are the expected outputs.
struct IntCase {
  const char* what;
  std::vector<std::string> values;
  int severity;
  inpkey::CkoptiOpts opt;  // outputs are filled in by the test
  std::size_t resultSize;
  int errAdded, intVal, nGood, nBad, nVal;
  std::vector<int> result;
};

TEST_F(InpkeyTest, IntegerOptions) {
  // In these rows intVal is the first value counted good, or the fallback (errVal, else initVal,
  // else 0) when none is. E.g. 5, x, "", 20 in 0..10 gives one good and three bad values, each bad
  // one replaced by errVal -1. With maxVal 2, three values leave nVal 0, nBad 2 and every output
  // at errVal. The repeat-count row's errAdded of -1 only marks it as the no-crash case.
  const std::vector<IntCase> cases = {
      {"all good",
       {"5", " 7", "+3"},
       1,
       {.lowLim = 0, .upLim = 10, .errVal = -1},
       3,
       0,
       5,
       3,
       0,
       3,
       {5, 7, 3}},
      {"every kind of bad value, with positions",
       {"5", "x", "", "20"},
       1,
       {.lowLim = 0, .upLim = 10, .colTit = "Station", .linNum = 3, .entTit = "ZIMM", .errVal = -1},
       4,
       3,
       5,
       1,
       3,
       4,
       {5, -1, -1, -1}},
      {"a bad value without errVal keeps the initial value",
       {"x", "4"},
       1,
       {.initVal = 9},
       2,
       1,
       4,
       1,
       1,
       2,
       {9, 4}},
      {"warnings convert what they can",
       {"x", "/5", ",5", "-3"},
       0,
       {.lowLim = 0, .initVal = 8, .errVal = -1},
       4,
       0,
       8,
       0,
       4,
       4,
       {8, 8, 8, -3}},
      {"warnings without initVal give 0", {"x"}, 0, {.errVal = -1}, 1, 0, 0, 0, 1, 1, {0}},
      {"an empty value takes emptyVal",
       {"", "2"},
       1,
       {.emptyVal = 4, .upLim = 3},
       2,
       0,
       4,
       2,
       0,
       2,
       {4, 2}},
      {"too many values: outputs fall back, nVal stays 0, nBad is the maximum",
       {"1", "2", "3"},
       1,
       {.maxVal = 2, .errVal = -1},
       3,
       1,
       -1,
       0,
       2,
       0,
       {-1, -1, -1}},
      {"a repeat count does not crash", {"2*7"}, 1, {.errVal = -1}, 1, -1, -1, -1, -1, 1, {}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    recapture();
    setKeys({{"NUM", c.values}});
    // READKEYS fills the value list and its return code, which CKOPTI takes as inputs, as a real
    // caller would pass them.
    std::vector<std::string> kv;
    int irc = 0;
    inpkey::READKEYS("NUM", kv, irc);
    // errCnt starts at 10 and the outputs at -99, so each expected value shows that CKOPTI wrote
    // it.
    int errCnt = 10, intVal = -99, nGood = -99, nBad = -99, nVal = -99;
    std::vector<int> result(c.resultSize, -99);
    // A copy, so the case's const options stay untouched while the output pointers are wired to
    // this iteration's locals.
    inpkey::CkoptiOpts opt = c.opt;
    opt.intVal = &intVal;
    opt.nGood = &nGood;
    opt.nBad = &nBad;
    opt.nVal = &nVal;
    opt.result = &result;
    CKOPTI(c.severity, "NUM", kv, "CALLER", "Some number", irc, errCnt, opt);
    const std::string err = errText();
    if (c.errAdded < 0) {  // only: no crash, and a defined outcome
      EXPECT_EQ(nVal, 1);
      EXPECT_EQ(nGood + nBad, 1);
      continue;
    }
    EXPECT_EQ(errCnt, 10 + c.errAdded);
    EXPECT_EQ(intVal, c.intVal);
    EXPECT_EQ(nGood, c.nGood);
    EXPECT_EQ(nBad, c.nBad);
    EXPECT_EQ(nVal, c.nVal);
    EXPECT_EQ(result, c.result);
    // A report is written exactly when some value was counted bad; an empty value that takes
    // emptyVal counts as good and writes nothing.
    if (c.nBad == 0)
      EXPECT_EQ(err, "");
    else
      EXPECT_NE(err, "");
  }
}

TEST_F(InpkeyTest, IntegerReportsPerCode) {
  setKeys({{"NUM", {"5", "x", "", "20"}}});
  std::vector<std::string> kv;
  int irc = 0;
  inpkey::READKEYS("NUM", kv, irc);
  int errCnt = 0;
  CKOPTI(1, "NUM", kv, "CALLER", "Some number", irc, errCnt,
         {.lowLim = 0, .upLim = 10, .colTit = "Station", .linNum = 3, .entTit = "ZIMM"});
  EXPECT_EQ(errCnt, 3);
  const std::vector<std::string> col = {ind + "Column:      Station"};
  const std::vector<std::string> expect =
      head(" *** SR CKOPTI: An integer string is expected for keyword \"NUM\"", "Some number",
           "CALLER") +
      col +
      std::vector<std::string>{ind + "Bad value:   \" \"  in line 3",
                               ind + blanks(13) + "An empty string is not allowed here!", ""} +
      head(" *** SR CKOPTI: An integer string is expected for keyword \"NUM\"", "Some number",
           "CALLER") +
      col +
      std::vector<std::string>{
          ind + "Bad value:   \" x \"   in line 2",
          ind + blanks(13) + "The string could not be converted to an integer!", ""} +
      head(" *** SR CKOPTI: The value for keyword \"NUM\" exceeds the range.", "Some number",
           "CALLER") +
      col +
      std::vector<std::string>{ind + "Bad value:    20     in line 4",
                               ind + "Valid range: (  0 <= value <= 10 )", ""};
  EXPECT_EQ(errText(), lines(expect));
}

// For a single value the column, entry and line number get lines of their own. A one-sided limit
// prints "Expected:" with that bound alone. Two bounds are padded to the wider one: -100 and 5
// give "   5".
TEST_F(InpkeyTest, IntegerReportOfOneValueShowsEntryAndLine) {
  struct Case {
    inpkey::CkoptiOpts opt;
    std::string value;
    std::vector<std::string> details;
  };
  const std::vector<Case> cases = {
      {{.lowLim = 1, .colTit = "Col", .linNum = 3, .entTit = "ZIMM"},
       "0",
       {ind + "Column:      Col", ind + "Entry for:   ZIMM", ind + "Line number:     3",
        ind + "Bad value:    0", ind + "Expected:    ( value >= 1 )"}},
      {{.upLim = -3}, "12", {ind + "Bad value:    12", ind + "Expected:    ( value <= -3 )"}},
      {{.lowLim = -100, .upLim = 5},
       "-200",
       {ind + "Bad value:    -200", ind + "Valid range: ( -100 <= value <=    5 )"}},
  };
  for (const auto& c : cases) {
    recapture();
    setKeys({{"NUM", {c.value}}});
    std::vector<std::string> kv;
    int irc = 0;
    inpkey::READKEYS("NUM", kv, irc);
    int errCnt = 0;
    // Severity 0: each report is a "###" warning and errCnt stays 0.
    CKOPTI(0, "NUM", kv, "CALLER", "Some number", irc, errCnt, c.opt);
    EXPECT_EQ(errCnt, 0);
    EXPECT_EQ(errText(),
              lines(head(" ### SR CKOPTI: The value for keyword \"NUM\" exceeds the range.",
                         "Some number", "CALLER") +
                    c.details + std::vector<std::string>{""}));
  }
}

// No NUM key exists and irc 1 is passed with one all-blank value, as READKEYS leaves them. Even as
// a warning this counts one error and sets every output to errVal, with nBad 99. CKOPTI itself
// writes nothing.
TEST_F(InpkeyTest, MissingKeywordCountsEvenAsWarning) {
  setKeys({});
  int errCnt = 0, intVal = 0, nBad = 0, nGood = 5, nVal = 7;
  std::vector<int> result(2, 0);
  CKOPTI(0, "NUM", {std::string(255, ' ')}, "CALLER", "d", 1, errCnt,
         {.initVal = 3,
          .errVal = -1,
          .nBad = &nBad,
          .nGood = &nGood,
          .intVal = &intVal,
          .nVal = &nVal,
          .result = &result});
  EXPECT_EQ(errCnt, 1);
  EXPECT_EQ(intVal, -1);
  EXPECT_EQ(result, (std::vector<int>{-1, -1}));
  EXPECT_EQ(nBad, 99);
  EXPECT_EQ(nGood, 0);
  EXPECT_EQ(nVal, 0);
  EXPECT_EQ(errText(), "");
}

// 123456 values against a maximum of 3: both counts are right-aligned to six digits. nVal still
// gives the full count, and errCnt stays 0 because this is only a warning.
TEST_F(InpkeyTest, TooManyValuesNumbersAlign) {
  setKeys({{"NUM", std::vector<std::string>(123456, "1")}});
  std::vector<std::string> kv;
  int irc = 0;
  inpkey::READKEYS("NUM", kv, irc);
  int errCnt = 0, nVal = 0;
  CKOPTN(0, "NUM", kv, nVal, "CALLER", "d", errCnt, 3);
  EXPECT_EQ(nVal, 123456);
  EXPECT_EQ(errCnt, 0);  // a warning
  EXPECT_EQ(errText(),
            lines(head(" ### SR CKOPTN: Too many items found for keyword \"NUM\".", "d", "CALLER") +
                  std::vector<std::string>{ind + "Num of items: 123456",
                                           ind + "Max of items:      3", ""}));
}

TEST_F(InpkeyTest, MisuseEndsTheRun) {
  setKeys({{"NUM", {"1"}}});
  // The value padded to 255 characters, the form READKEYS gives.
  const std::vector<std::string> kv = {textrec::fit("1", 255)};
  struct Case {
    const char* what;
    std::function<void()> call;
    std::vector<std::string> report;
  };
  const std::string fatal = "Dear programmer, you did a FATAL ERROR!!!";
  const std::string first = ind + "The first parameter has to be \"0\" or \"1\".";
  const std::vector<Case> cases = {
      {"CKOPTB severity 2",
       [] {
         int e = 0;
         CKOPTB(2, {"NUM"}, "X", "d", e);
       },
       {"", " *** SR CKOPTB: " + fatal, first, ""}},
      {"CKOPTN severity -1",
       [&] {
         int e = 0, n = 0;
         CKOPTN(-1, "NUM", kv, n, "X", "d", e, 1);
       },
       {"", " *** SR CKOPTN: " + fatal, first, ""}},
      {"CKOPTI severity 2",
       [&] {
         int e = 0;
         CKOPTI(2, "NUM", kv, "X", "d", 0, e);
       },
       {"", " *** SR CKOPTI: " + fatal, first, ind + "Keyword:  NUM", ""}},
      {"CKOPTI maxVal beyond the result list",
       [&] {
         int e = 0;
         std::vector<int> r(1);
         CKOPTI(1, "NUM", kv, "X", "d", 0, e, {.maxVal = 2, .result = &r});
       },
       {"", " *** SR CKOPTI: " + fatal,
        ind + "The optional parameter \"maxVal\" is bigger than the",
        ind + "size of the \"result\" array.", ind + "Keyword:  NUM", ""}},
      {"DESCRP length 0",
       [] {
         setKeys({{"MSG_NUM", {"A number"}}});
         std::string d(45, ' ');
         DESCRP("NUM", 0, d);
       },
       {"", " *** SR DESCRP: Illegal length of description string:     0", ind + "Keyword:  NUM",
        ""}},
  };
  // Each misuse ends the run with exit status 1, caught here as RunEnded. status starts at -1, so
  // a call that does not end the run fails the check.
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    recapture();
    // Reset each time because the DESCRP case's call replaces the keys.
    setKeys({{"NUM", {"1"}}});
    int status = -1;
    try {
      c.call();
    } catch (const RunEnded& e) {
      status = e.exitStatus;
    }
    EXPECT_EQ(status, 1);
    const std::string expect = lines(c.report);
    // Only the start of the output is compared: these rows list only the opening lines of each
    // report.
    EXPECT_EQ(errText().substr(0, expect.size()), expect);
  }
}

TEST_F(InpkeyTest, DescriptionsFromTheInputFile) {
  const std::string d60 = std::string(42, 'a') + std::string(18, 'b');
  setKeys({{"DESCR_LONG", {d60}},
           {"DESCR_BOTH", {"from descr"}},
           {"MSG_BOTH", {"from msg"}},
           {"MSG_SHORT", {"Short one"}}});
  struct Case {
    std::string key;
    int maxLen;
    std::size_t fieldLen;
    std::string expect;  // trimmed
  };
  // d60 has 60 characters. With room for 45 it keeps 42 and ends in " ..", 45 in all. A limit of 2
  // gives "aa" without the marker. A limit above the field's 45 cuts at the field, again without
  // the marker. "Short one" fits 9 exactly; 8 gives "Short ..".
  const std::vector<Case> cases = {
      {"LONG", 45, 45, std::string(42, 'a') + " .."},
      {"LONG", 2, 45, "aa"},
      {"LONG", 60, 45, std::string(42, 'a') + std::string(3, 'b')},  // cut to the field
      {"BOTH", 45, 45, "from descr"},                                // file order decides
      {"SHORT", 9, 45, "Short one"},
      {"SHORT", 8, 45, "Short .."},
      {"NONE", 45, 45, ""},
      {"NONE", -1, 45, ""},
  };
  for (const auto& c : cases) {
    // Filled with '?' so each case shows DESCRP overwrites the whole field and keeps its length.
    std::string d(c.fieldLen, '?');
    DESCRP(c.key, c.maxLen, d);
    EXPECT_EQ(d.size(), c.fieldLen);
    EXPECT_EQ(std::string(textrec::trimmed(d)), c.expect) << c.key << " " << c.maxLen;
  }
  // With inpKey.status set to 1, DESCRP leaves the field all blank even for a key that has a
  // description.
  inpkey::inpKey.status = 1;
  std::string d(45, '?');
  DESCRP("SHORT", 45, d);
  EXPECT_EQ(d, blanks(45));
}

}  // namespace
}  // namespace inpkey_test
