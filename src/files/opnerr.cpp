#include <string>

#include "files/opnfil.h"
#include "runprot/exitrc.h"
#include "textrec/fixtext.h"
#include "textrec/layout.h"

namespace files {

std::string openFailed;

void OPNERR(int lfnPrt, int lfn, int ios, std::string_view filNam, std::string_view srName) {
  // Only the low byte is the error; C++ % keeps the sign of ios.
  const int e = ios % 256;
  if (e == 0) return;
  textrec::putRec(lfnPrt == 0 ? 6 : lfnPrt,
                  "(/,\" *** SR OPNERR: OPEN FAILED\",/,16X,\"FILE NAME : \",A,/,"
                  "16X,\"PGM./SUBR.: \",A10,/,16X,\"IOSTAT    : \",I6,/,"
                  "16X,\"FILE UNIT : \",I6,/)",
                  textrec::trimmed(filNam), srName, e, lfn);
  openFailed = textrec::trimmed(filNam);
  runprot::EXITRC(2);
}

}  // namespace files
