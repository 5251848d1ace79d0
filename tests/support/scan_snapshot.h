// Everything a scan leaves in the program-wide tables, printed, so that two
// scans can be compared and a difference shows where it is: the station
// table with the slot after its last entry, the running sums and the
// satellite event register.
#pragma once

#include <algorithm>
#include <sstream>
#include <string>

#include "scanner/state.h"

namespace testsupport {

inline std::string scanStateText() {
  using namespace scanner;
  std::ostringstream s;
  s.precision(17);
  s << "nSta " << nSta << " sums " << sumBad << " " << sumObs << "\n";
  for (int i = 1; i <= std::min(nSta + 1, MAXSTA); ++i) {
    const Station& t = sta(i);
    s << i << " [" << t.staNam << "] [" << t.staFil << "] " << t.rms << " " << t.badObs << " "
      << t.rmsMin << " " << t.rmsMax << " " << t.nEpo << " " << t.nFew << " " << t.nSing << " "
      << t.nOut << "\n";
  }
  s << "nSat " << nSat << " nRem " << nRem << " prev " << havePrevEvent << " [" << prevEventSta
    << "] " << prevEventSat << "\n";
  for (int k = 1; k <= nSat; ++k) {
    s << "sat " << satNum[k] << " " << nStaSat[k] << ":";
    for (std::size_t n = 0; n < staSat[k].size(); ++n) s << " [" << staSat[k][n] << "]";
    for (int w = 1; w <= MAXWIN; ++w) s << " " << BADTIM(k, 1, w) << "-" << BADTIM(k, 2, w);
    s << "\n";
  }
  for (int r = 1; r <= nRem; ++r) s << "rem " << satRem[r] << "\n";
  return s.str();
}

}  // namespace testsupport
