// The description of a keyword, as the input file itself gives it.
#include <string>

#include "inpkey/ckopt.h"
#include "inpkey/inpkey.h"
#include "runprot/exitrc.h"
#include "runprot/lfns.h"
#include "textrec/fixtext.h"
#include "textrec/layout.h"

namespace inpkey {

// descr is blanked first, so it stays blank before the input file is read (status below 2) or when
// no keyword MSG_<key> or DESCR_<key> exists; the first matching keyword gives its first value.
void DESCRP(std::string_view keyWord, int maxLen, std::string& descr) {
  textrec::assignField(descr, "");
  if (inpKey.status < 2) return;

  const std::string key(textrec::trimmed(keyWord));
  const std::string msgName = "MSG_" + key;
  const std::string descrName = "DESCR_" + key;
  const t_key* found = nullptr;
  for (const t_key& k : inpKey.keys) {
    if (textrec::eqPadded(k.name, msgName) || textrec::eqPadded(k.name, descrName)) {
      found = &k;
      break;
    }
  }
  if (found == nullptr) return;

  const std::string_view text = found->value.empty() ? std::string_view{} : found->value[0];
  const int len = static_cast<int>(textrec::trimLen(text));
  if (maxLen >= len) {
    textrec::assignField(descr, text);
  } else if (maxLen >= 4) {
    textrec::assignField(descr,
                         std::string(text.substr(0, static_cast<std::size_t>(maxLen - 3))) + " ..");
  } else if (maxLen >= 1) {
    textrec::assignField(descr, text.substr(0, static_cast<std::size_t>(maxLen)));
  } else {
    textrec::putRec(runprot::errLfn, "(/,A,I5,/16X,A,/)",
                    " *** SR DESCRP: Illegal length of description string: ", maxLen,
                    "Keyword:  " + key);
    runprot::EXITRC(2);
  }
}

}  // namespace inpkey
