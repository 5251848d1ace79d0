// The program-wide keyword record and the one way to get values out of it.
#include "inpkey/inpkey.h"

#include <new>
#include <string>
#include <string_view>
#include <vector>

#include "files/limits.h"
#include "runprot/lfns.h"
#include "runprot/strict.h"
#include "textrec/fixtext.h"
#include "textrec/layout.h"

namespace inpkey {

t_inpkey inpKey;

namespace {

constexpr std::size_t valueLen = 255;

// Rebuilds the caller's value list with n values of 255 characters, value j
// taken from valueOf(j), in the storage of the strings the caller's list
// holds already: the list of a thousand file names is asked for several
// times. A failed creation ends the run.
template <class ValueOf>
void makeValueList(std::vector<std::string>& keyValue, std::size_t n, ValueOf valueOf) {
  files::ALCERR(files::allocStatus([&] {
                  keyValue.resize(n);
                  for (std::size_t j = 0; j < n; ++j) {
                    textrec::setField(keyValue[j], valueOf(j), valueLen);
                  }
                }),
                "keyValue", {static_cast<long>(n)}, "readKeys");
}

// The same list as views: of the record's own values, and of one blank
// value of 255 characters for a blank entry.
template <class ValueOf>
void makeValueList(std::vector<std::string_view>& keyValue, std::size_t n, ValueOf valueOf) {
  static const std::string blank(valueLen, ' ');
  files::ALCERR(files::allocStatus([&] {
                  keyValue.resize(n);
                  for (std::size_t j = 0; j < n; ++j) {
                    const std::string_view v = valueOf(j).substr(0, valueLen);
                    keyValue[j] = v.empty() ? std::string_view(blank) : v;
                  }
                }),
                "keyValue", {static_cast<long>(n)}, "readKeys");
}

// The look-up of READKEYS, for either kind of list.
template <class List>
void lookUp(std::string_view keyWord, List& keyValue, int& irc) {
  const auto blankEntry = [](std::size_t) { return std::string_view(); };
  irc = 1;
  if (inpKey.status != 2) {
    makeValueList(keyValue, 1, blankEntry);
    return;
  }

  if (textrec::isBlank(keyWord)) {
    makeValueList(keyValue, 1, [](std::size_t) { return std::string_view(inpKey.filNam); });
    irc = 0;
  } else if (textrec::eqPadded(keyWord, "*")) {
    makeValueList(keyValue, inpKey.keys.size(),
                  [](std::size_t i) { return textrec::trimmed(inpKey.keys[i].name); });
    irc = 0;
  } else {
    for (const t_key& key : inpKey.keys) {
      if (!textrec::eqPadded(key.name, keyWord)) continue;
      irc = 0;
      makeValueList(keyValue, key.value.size(),
                    [&key](std::size_t j) { return std::string_view(key.value[j]); });
      break;
    }
  }
  if (irc == 0) return;

  makeValueList(keyValue, 1, blankEntry);
  if (!textrec::eqPadded(keyWord, "DUMMY_KEY")) {
    const std::string msg =
        " *** SR READKEYS: Keyword \"" + std::string(textrec::trimmed(keyWord)) + "\" not found.";
    const std::string fil = "Input file name:  " + std::string(textrec::trimmed(inpKey.filNam));
    textrec::putRec(runprot::errLfn, "(/,A,/18X,A,/)", msg, fil);
    runprot::STRICTCK();
  }
}

}  // namespace

void READKEYS(std::string_view keyWord, std::vector<std::string>& keyValue, int& irc) {
  lookUp(keyWord, keyValue, irc);
}

void READKEYS(std::string_view keyWord, std::vector<std::string_view>& keyValue, int& irc) {
  lookUp(keyWord, keyValue, irc);
}

}  // namespace inpkey
