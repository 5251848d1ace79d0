// Integer options: conversion of each value, empty values and limits.
#include <algorithm>
#include <new>
#include <string>
#include <vector>

#include "files/limits.h"
#include "inpkey/ckopt.h"
#include "inpkey/ckreport.h"
#include "runprot/exitrc.h"
#include "runprot/lfns.h"
#include "textrec/fixtext.h"
#include "textrec/layout.h"
#include "textrec/listio.h"

namespace inpkey {

namespace {

// The codes index codeCount, and their order sets the order of the reports further down.
enum Code { good = 0, empty = 1, notInteger = 2, outOfRange = 3 };

// Reads one integer free-format. A value that the reading accepts without
// giving a number (a leading slash or comma) counts as not an integer: two
// reads into different start values tell whether anything was assigned.
bool readInteger(std::string_view value, int& out) {
  // With "/" neither read assigns, so a stays 0 and b stays 1, and the value is refused.
  int a = 0;
  int b = 1;
  if (textrec::listRead(value, a) != textrec::RecStatus::ok) return false;
  if (textrec::listRead(value, b) != textrec::RecStatus::ok || a != b) return false;
  out = a;
  return true;
}

void setAll(std::vector<int>* result, int v) {
  if (result != nullptr) std::fill(result->begin(), result->end(), v);
}

// Both limits are padded to one width: lowLim 0 and upLim 1 give "( 0 <= value <= 1 )".
std::string rangeText(const CkoptiOpts& opt) {
  if (opt.lowLim && opt.upLim) {
    std::string low = ckreport::numText(*opt.lowLim);
    std::string up = ckreport::numText(*opt.upLim);
    const std::size_t width = std::max(low.size(), up.size());
    std::string text("(");
    text += ckreport::padLeft(low, width);
    text += " <= value <=";
    text += ckreport::padLeft(up, width);
    text += " )";
    return text;
  }
  if (opt.lowLim) return "( value >=" + ckreport::numText(*opt.lowLim) + " )";
  if (opt.upLim) return "( value <=" + ckreport::numText(*opt.upLim) + " )";
  return "";
}

// A detail line of 80 characters with the position text placed at column
// col, written without trailing blanks.
void putBadValue(const std::string& text, const std::string& posText, std::size_t col) {
  std::string line = textrec::fit(text, 80);
  // col is 1-based and posText starts there; beyond the 80 columns it is left out.
  if (!textrec::isBlank(posText) && col <= line.size()) {
    std::string tail = line.substr(0, col - 1) + std::string(textrec::trimmed(posText));
    textrec::assignField(line, tail);
  }
  textrec::putRec(runprot::errLfn, "(16X,A)", textrec::trimmed(line));
}

}  // namespace

void CKOPTI(int severity, std::string_view keyWord, const std::vector<std::string>& keyValue,
            std::string_view srName, std::string_view descr, int irc, int& errCnt,
            const CkoptiOpts& opt) {
  const std::string keyTrim(textrec::trimmed(keyWord));
  ckreport::checkDescrLength("CKOPTI", descr, "Keyword:  " + keyTrim);

  if (opt.nVal) *opt.nVal = 0;
  // The initial value is stored before any check, so every later return keeps it unless errVal
  // replaces it.
  if (opt.initVal) {
    if (opt.intVal) *opt.intVal = *opt.initVal;
    setAll(opt.result, *opt.initVal);
  }

  // Counted even at severity 0; nBad is set to 99 here rather than to a count of values.
  if (irc != 0) {
    // The missing keyword has been reported where it was looked up.
    errCnt += 1;
    if (opt.nGood) *opt.nGood = 0;
    if (opt.nBad) *opt.nBad = 99;
    if (opt.errVal) {
      if (opt.intVal) *opt.intVal = *opt.errVal;
      setAll(opt.result, *opt.errVal);
    }
    return;
  }

  // Unlike ckreport::checkSeverity, this report names the keyword; either way the run ends with
  // code 2.
  if (severity != 0 && severity != 1) {
    textrec::putRec(runprot::errLfn, "(/,A,2(/,16X,A),/)",
                    ckreport::prefix("CKOPTI", 1) + "Dear programmer, you did a FATAL ERROR!!!",
                    "The first parameter has to be \"0\" or \"1\".", "Keyword:  " + keyTrim);
    runprot::EXITRC(2);
  }

  // maxNum is the room for values: result's size when given, else the number of values, capped by
  // maxVal; a result of size 3 with maxVal 1 gives 1.
  int maxNum = static_cast<int>(opt.result ? opt.result->size() : keyValue.size());
  if (opt.maxVal) {
    if (opt.result && static_cast<int>(opt.result->size()) < *opt.maxVal) {
      textrec::putRec(runprot::errLfn, "(/,A,3(/,16X,A),/)",
                      " *** SR CKOPTI: Dear programmer, you did a FATAL ERROR!!!",
                      "The optional parameter \"maxVal\" is bigger than the",
                      "size of the \"result\" array.", "Keyword:  " + keyTrim);
      runprot::EXITRC(2);
    }
    maxNum = std::min(maxNum, *opt.maxVal);
  }

  const int errBefore = errCnt;
  int nFound = 0;
  // The count is always checked at severity 1, so too many values are an error whatever the
  // caller's severity, and all maxNum count as bad.
  CKOPTN(1, keyWord, keyValue, nFound, srName, descr, errCnt, maxNum);
  if (errCnt != errBefore) {
    if (opt.nBad) *opt.nBad = maxNum;
    if (opt.nGood) *opt.nGood = 0;
    if (opt.errVal) {
      if (opt.intVal) *opt.intVal = *opt.errVal;
      setAll(opt.result, *opt.errVal);
    }
    return;
  }

  const std::size_t n = keyValue.size();
  // Without a number of its own a value keeps the caller's initial value.
  const int noNumber = opt.initVal.value_or(0);
  std::vector<int> converted;
  std::vector<int> irCode;
  files::ALCERR(files::allocStatus([&] { converted.assign(n, noNumber); }), "result",
                {static_cast<long>(n)}, "ckopti");
  files::ALCERR(files::allocStatus([&] { irCode.assign(n, good); }), "irCode",
                {static_cast<long>(n)}, "ckopti");

  int nBad = 0;
  int nGood = 0;
  int codeCount[4] = {0, 0, 0, 0};
  std::size_t m = 0;
  // m, the length of the longest trimmed value, places the position text of every detail line in
  // one column.
  for (const std::string& v : keyValue) m = std::max(m, textrec::trimLen(v));

  for (std::size_t j = 0; j < n; ++j) {
    const std::string& value = keyValue[j];
    // A blank value takes emptyVal when one is given and counts as good.
    if (textrec::isBlank(value)) {
      if (opt.emptyVal) {
        converted[j] = *opt.emptyVal;
      } else {
        irCode[j] = empty;
      }
    } else {
      int x = 0;
      if (!readInteger(value, x)) {
        irCode[j] = notInteger;
      } else {
        // An out-of-range number is kept so that the report can show it.
        converted[j] = x;
        if ((opt.lowLim && x < *opt.lowLim) || (opt.upLim && x > *opt.upLim)) {
          irCode[j] = outOfRange;
        }
      }
    }
    ++codeCount[irCode[j]];
    if (irCode[j] != good) {
      // Severity 0 counts bad values in nBad without raising errCnt.
      errCnt += severity;
      ++nBad;
    } else {
      ++nGood;
    }
    if (opt.result) {
      // Index j fits result because CKOPTN has held the count to maxNum, which is at most result's
      // size. At severity 0 a bad value is stored anyway, as the number read or as noNumber; at
      // severity 1 it takes errVal, or keeps its initial value when errVal is absent.
      if (irCode[j] == good || severity == 0) {
        (*opt.result)[j] = converted[j];
      } else if (opt.errVal) {
        (*opt.result)[j] = *opt.errVal;
      }
    }
  }
  if (opt.nBad) *opt.nBad = nBad;
  if (opt.nGood) *opt.nGood = nGood;
  if (opt.nVal) *opt.nVal = static_cast<int>(n);

  // intVal is the first good value, so values "x" and "5" give 5; with none good it takes errVal
  // at severity 1, else the first converted value.
  if (opt.intVal) {
    const auto firstGood = std::find(irCode.begin(), irCode.end(), good);
    if (firstGood != irCode.end()) {
      *opt.intVal = converted[static_cast<std::size_t>(firstGood - irCode.begin())];
    } else if (severity == 1 && opt.errVal) {
      *opt.intVal = *opt.errVal;
    } else if (n > 0) {
      *opt.intVal = converted[0];
    }
  }

  // Entry title and line number fit only a single value; with several values each bad one is
  // marked with its line instead.
  const bool oneValue = n == 1;
  // One report for each kind of fault present, holding every value of that kind.
  for (int code : {empty, notInteger, outOfRange}) {
    if (codeCount[code] == 0) continue;
    const std::string message =
        code == outOfRange ? "The value for keyword \"" + keyTrim + "\" exceeds the range."
                           : "An integer string is expected for keyword \"" + keyTrim + "\"";
    ckreport::writeHead({.routine = "CKOPTI",
                         .severity = severity,
                         .message = message,
                         .keyWord = keyWord,
                         .srName = srName,
                         .descr = descr,
                         .colTit = opt.colTit,
                         .entTit = oneValue ? opt.entTit : std::nullopt,
                         .linNum = oneValue ? opt.linNum : std::nullopt});
    for (std::size_t j = 0; j < n; ++j) {
      if (irCode[j] != code) continue;
      const std::string posText =
          oneValue ? std::string() : "in line" + ckreport::numText(static_cast<long>(j + 1));
      if (code == empty) {
        textrec::putRec(runprot::errLfn, "(16X,A)", "Bad value:   \" \"  " + posText);
      } else if (code == notInteger) {
        // For a value as long as m the quoted text ends at column m+17, so column m+20 leaves two
        // blanks before the position text.
        putBadValue("Bad value:   \" " + std::string(textrec::trimmed(keyValue[j])) + " \"",
                    posText, m + 20);
      } else {
        putBadValue("Bad value:   " + ckreport::numText(converted[j]), posText, m + 20);
      }
    }
    if (code == empty) {
      textrec::putRec(runprot::errLfn, "(16X,A,A)", std::string(13, ' '),
                      "An empty string is not allowed here!");
    } else if (code == notInteger) {
      textrec::putRec(runprot::errLfn, "(16X,A,A)", std::string(13, ' '),
                      "The string could not be converted to an integer!");
    } else if (opt.lowLim && opt.upLim) {
      textrec::putRec(runprot::errLfn, "(16X,A,A)", "Valid range: ", rangeText(opt));
    } else {
      textrec::putRec(runprot::errLfn, "(16X,A,A)", "Expected:    ", rangeText(opt));
    }
    ckreport::writeEnd();
  }
}

}  // namespace inpkey
