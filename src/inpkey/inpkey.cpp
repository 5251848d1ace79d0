// The program-wide keyword record and the one way to get values out of it.
#include "inpkey/inpkey.h"

#include <new>
#include <string>
#include <string_view>
#include <vector>

#include "files/limits.h"
#include "runprot/lfns.h"
#include "textrec/fixtext.h"
#include "textrec/layout.h"

namespace inpkey {

t_inpkey inpKey;

namespace {
// (Re)creates the caller's value list with n blank values; a failed
// creation ends the run.
void makeValueList(std::vector<std::string>& keyValue, std::size_t n) {
  files::ALCERR(files::allocStatus([&] { keyValue.assign(n, std::string(255, ' ')); }), "keyValue",
                {static_cast<long>(n)}, "readKeys");
}
}  // namespace

void READKEYS(std::string_view keyWord, std::vector<std::string>& keyValue, int& irc) {
  keyValue.clear();
  keyValue.shrink_to_fit();
  makeValueList(keyValue, 1);
  irc = 1;
  if (inpKey.status != 2) return;

  if (textrec::isBlank(keyWord)) {
    textrec::assignField(keyValue[0], inpKey.filNam);
    irc = 0;
  } else if (textrec::eqPadded(keyWord, "*")) {
    makeValueList(keyValue, inpKey.keys.size());
    for (std::size_t i = 0; i < inpKey.keys.size(); ++i) {
      textrec::assignField(keyValue[i], textrec::trimmed(inpKey.keys[i].name));
    }
    irc = 0;
  } else {
    for (const t_key& key : inpKey.keys) {
      if (!textrec::eqPadded(key.name, keyWord)) continue;
      irc = 0;
      if (key.value.size() != 1) makeValueList(keyValue, key.value.size());
      for (std::size_t j = 0; j < key.value.size(); ++j) {
        textrec::assignField(keyValue[j], key.value[j]);
      }
      break;
    }
  }

  if (irc == 1 && !textrec::eqPadded(keyWord, "DUMMY_KEY")) {
    const std::string msg =
        " *** SR READKEYS: Keyword \"" + std::string(textrec::trimmed(keyWord)) + "\" not found.";
    const std::string fil = "Input file name:  " + std::string(textrec::trimmed(inpKey.filNam));
    textrec::putRec(runprot::errLfn, "(/,A,/18X,A,/)", msg, fil);
  }
}

}  // namespace inpkey
