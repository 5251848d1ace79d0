// The number of values of a keyword against a maximum.
#include <algorithm>
#include <string>

#include "inpkey/ckopt.h"
#include "inpkey/ckreport.h"
#include "runprot/lfns.h"
#include "textrec/fixtext.h"
#include "textrec/layout.h"

namespace inpkey {

// nVal is always set to the number of values; only more than maxVal writes a report, and errCnt
// then grows by the severity, so severity 0 is a warning.
void CKOPTN(int severity, std::string_view keyWord, const std::vector<std::string>& keyValue,
            int& nVal, std::string_view srName, std::string_view descr, int& errCnt, int maxVal) {
  ckreport::checkSeverity("CKOPTN", severity);
  nVal = static_cast<int>(keyValue.size());
  if (nVal <= maxVal) return;

  const std::string message =
      "Too many items found for keyword \"" + std::string(textrec::trimmed(keyWord)) + "\".";
  ckreport::writeHead({.routine = "CKOPTN",
                       .severity = severity,
                       .message = message,
                       .keyWord = keyWord,
                       .srName = srName,
                       .descr = descr});
  const std::string numVal = ckreport::numText(nVal);
  const std::string numMax = ckreport::numText(maxVal);
  // At least 5 wide: 12 items against a maximum of 3 show as "   12" and "    3".
  const std::size_t width = std::max<std::size_t>({5, numVal.size(), numMax.size()});
  textrec::putRec(runprot::errLfn, "(16X,A,A)", "Num of items:", ckreport::padLeft(numVal, width));
  textrec::putRec(runprot::errLfn, "(16X,A,A)", "Max of items:", ckreport::padLeft(numMax, width));
  ckreport::writeEnd();
  errCnt += severity;
}

}  // namespace inpkey
