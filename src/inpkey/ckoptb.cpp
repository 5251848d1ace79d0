// Check boxes and sets of radio buttons.
#include <string>
#include <vector>

#include "inpkey/ckopt.h"
#include "inpkey/ckreport.h"
#include "inpkey/inpkey.h"
#include "runprot/lfns.h"
#include "textrec/fixtext.h"
#include "textrec/layout.h"

namespace inpkey {

namespace {
// "Item", the position right-aligned to the width of the list length, and a
// colon, filled to 13 characters.
std::string itemLabel(std::size_t pos, std::size_t count) {
  // The width is that of the count's text, leading blank included, so with 12 items position 3
  // becomes "  3" and the label "Item  3:".
  const std::size_t width = ckreport::numText(static_cast<long>(count)).size();
  return textrec::fit(
      "Item" + ckreport::padLeft(ckreport::numText(static_cast<long>(pos)), width) + ":", 13);
}
}  // namespace

// Each keyword is read and checked by CKOPTI as a single value of 0 or 1; one keyword makes a
// check box, several a set of radio buttons, and itemNo ends as the 1-based position of the last
// item found set.
void CKOPTB(int severity, const std::vector<std::string>& keyWords, std::string_view srName,
            std::string_view descr, int& errCnt, const CkoptbOpts& opt) {
  const std::string_view firstKey = keyWords.empty() ? std::string_view{} : keyWords[0];
  const std::string descr45 = textrec::fit(descr, 45);
  ckreport::checkDescrLength("CKOPTB", descr,
                             "Keyword 1: " + std::string(textrec::trimmed(firstKey)));
  ckreport::checkSeverity("CKOPTB", severity);

  const bool checkBox = keyWords.size() == 1;
  if (opt.itemNo) {
    if (checkBox) *opt.itemNo = 0;
    // A given initial value overrides the 0 that a check box starts from.
    if (opt.initVal) *opt.itemNo = *opt.initVal;
  }
  if (opt.isSet) *opt.isSet = false;

  const int errBefore = errCnt;
  std::size_t nSet = 0;
  std::vector<std::string> keyValue;
  for (std::size_t i = 0; i < keyWords.size(); ++i) {
    int irc = 0;
    READKEYS(keyWords[i], keyValue, irc);
    int intVal = 0;
    // errVal 0 makes a keyword whose value CKOPTI rejects at severity 1 read as not set.
    CKOPTI(severity, keyWords[i], keyValue, srName, descr45, irc, errCnt,
           {.lowLim = 0, .upLim = 1, .maxVal = 1, .errVal = 0, .intVal = &intVal});
    if (intVal != 0) {
      if (opt.itemNo) *opt.itemNo = static_cast<int>(i + 1);
      if (opt.isSet) *opt.isSet = true;
      ++nSet;
    }
  }

  // At severity 0 CKOPTI leaves errCnt alone for bad values, so this branch takes severity 1
  // faults and keywords that READKEYS returned with a nonzero code.
  if (errCnt != errBefore) {
    // The bad or missing value has been reported already.
    if (opt.itemNo && opt.errVal) *opt.itemNo = *opt.errVal;
    if (opt.isSet) *opt.isSet = false;
    return;
  }
  // A check box may be off; a radio set must have exactly one item on.
  if ((nSet == 0 && checkBox) || nSet == 1) return;

  // At severity 0 the report is only a warning, and itemNo keeps the last item found set.
  if (severity == 1) {
    if (opt.itemNo && opt.errVal) *opt.itemNo = *opt.errVal;
    if (opt.isSet) *opt.isSet = false;
    errCnt += 1;
  }
  ckreport::writeHead(
      {.routine = "CKOPTB",
       .severity = severity,
       .message = nSet == 0 ? "No item was selected for a set of radiobottons."
                            : "More than one item was selected for a set of radiobottons.",
       .keyWord = firstKey,
       .srName = srName,
       .descr = descr45,
       .colTit = opt.colTit,
       .entTit = opt.entTit,
       .linNum = opt.linNum});
  // The keywords are read again because keyValue now holds only the last one's values.
  for (std::size_t i = 0; i < keyWords.size(); ++i) {
    int irc = 0;
    READKEYS(keyWords[i], keyValue, irc);
    const std::string_view first = keyValue.empty() ? std::string_view{} : keyValue[0];
    textrec::putRec(
        runprot::errLfn, "(16X,A,A)", itemLabel(i + 1, keyWords.size()),
        std::string(textrec::trimmed(keyWords[i])) + " = " + std::string(textrec::trimmed(first)));
  }
  ckreport::writeEnd();
}

}  // namespace inpkey
