/*
 * Looks up the file name given for an input keyword. GTFLNA takes the first value of the keyword
 * when option is 1 or KEYEXIST finds it, and sets irc 0 for a non-blank name. With option 1 a
 * blank name is reported on the error channel and the run ends with return code 2.
 */
#include <string>
#include <vector>

#include "files/filnam.h"
#include "inpkey/ckopt.h"
#include "inpkey/inpkey.h"
#include "runprot/exitrc.h"
#include "runprot/lfns.h"
#include "textrec/fixtext.h"
#include "textrec/layout.h"

namespace files {

bool KEYEXIST(std::string_view keyWord) {
  const inpkey::t_inpkey& rec = inpkey::inpKey;
  // Keys are searched only in status 2; any other status reports every keyword as absent.
  if (rec.status != 2) return false;
  const std::string key = textrec::fit(keyWord, 32);
  for (const inpkey::t_key& k : rec.keys) {
    if (textrec::fit(k.name, 32) == key) return true;
  }
  return false;
}

void GTFLNA(int option, std::string_view keyWord, std::string& filNam, int& irc) {
  // "DEFNAM" stands for a name the caller has already chosen.
  if (textrec::eqPadded(keyWord, "DEFNAM")) return;

  textrec::assignField(filNam, "");
  if (option == 1 || KEYEXIST(keyWord)) {
    std::vector<std::string> keyValue;
    int ircKey = 0;
    inpkey::READKEYS(keyWord, keyValue, ircKey);
    if (!keyValue.empty()) textrec::assignField(filNam, keyValue.front());
  }

  if (!textrec::isBlank(filNam)) {
    irc = 0;
    return;
  }
  irc = 1;
  // Without option 1 a missing name is no error here: irc 1 leaves the choice to the caller.
  if (option != 1) return;

  std::string descr(50, ' ');
  inpkey::DESCRP(keyWord, 50, descr);
  const std::string msg = " *** SR GTFLNA: File name not found or blank";
  const std::string keyLine = "Keyword:  " + std::string(textrec::trimmed(keyWord));
  if (textrec::isBlank(descr)) {
    textrec::putRec(runprot::errLfn, "(/,A,/,16X,A,/)", msg, keyLine);
  } else {
    textrec::putRec(runprot::errLfn, "(/,A,2(/,16X,A),/)", msg, keyLine,
                    "Option:   " + std::string(textrec::trimmed(descr)));
  }
  runprot::EXITRC(2);
}

}  // namespace files
