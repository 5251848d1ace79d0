#include "files/samefile.h"

#include <filesystem>
#include <system_error>

#include "files/filnam.h"
#include "inpkey/inpkey.h"
#include "runprot/exitrc.h"
#include "runprot/lfns.h"
#include "textrec/fixtext.h"
#include "textrec/layout.h"

namespace files {

std::vector<ReadKeyword> readKeywords;

namespace {

namespace fs = std::filesystem;

// The name as it would be opened: left-adjusted, its variables resolved,
// made absolute and free of "." and ".."; links are followed as far as the
// path exists.
fs::path resolvedPath(std::string_view name) {
  std::string text = textrec::fit(textrec::stripped(name), 255);
  RPLENVAR(0, text);
  const fs::path p(std::string(textrec::trimmed(text)));
  std::error_code ec;
  fs::path abs = fs::absolute(p, ec);
  if (ec) abs = p;
  // Made absolute first: a relative name of which nothing exists yet would
  // stay relative.
  const fs::path canon = fs::weakly_canonical(abs, ec);
  return (ec ? abs : canon).lexically_normal();
}

// The values of a keyword without the "not found" message of READKEYS.
std::vector<std::string> quietValues(std::string_view keyWord) {
  std::vector<std::string> keyValue;
  if (!KEYEXIST(keyWord)) return keyValue;
  int irc = 0;
  inpkey::READKEYS(keyWord, keyValue, irc);
  return keyValue;
}

}  // namespace

bool sameFile(std::string_view name1, std::string_view name2) {
  if (textrec::isBlank(name1) || textrec::isBlank(name2)) return false;
  if (textrec::eqPadded(textrec::stripped(name1), textrec::stripped(name2))) return true;
  const fs::path p1 = resolvedPath(name1);
  const fs::path p2 = resolvedPath(name2);
  std::error_code ec;
  if (fs::exists(p1, ec) && fs::exists(p2, ec)) {
    const bool same = fs::equivalent(p1, p2, ec);
    if (!ec) return same;
  }
  return p1 == p2;
}

std::vector<std::string> readFileNames() {
  std::vector<std::string> names;
  if (inpkey::inpKey.status < 2) return names;
  names.push_back(inpkey::inpKey.filNam);
  auto add = [&](std::string_view keyWord, std::size_t width, bool allValues) {
    for (const std::string& v : quietValues(keyWord)) {
      if (!textrec::isBlank(v)) names.push_back(textrec::fit(v, width));
      if (!allValues) break;
    }
  };
  add("SYSINP", 255, false);
  for (const ReadKeyword& k : readKeywords) add(k.keyWord, k.width, k.allValues);
  return names;
}

void CKOUTFIL(std::string_view msgHead, std::string_view keyWord, std::string_view filNam) {
  if (textrec::isBlank(filNam)) return;
  for (const std::string& input : readFileNames()) {
    if (!sameFile(filNam, input)) continue;
    textrec::putRec(runprot::errLfn, "(/,A,/,16X,A,A,/,16X,A,A,/)",
                    std::string(msgHead) + "OUTPUT FILE WOULD OVERWRITE AN INPUT FILE",
                    "KEYWORD: ", textrec::trimmed(keyWord),
                    "FILE   : ", textrec::trimmed(textrec::stripped(filNam)));
    runprot::EXITRC(2);
  }
}

}  // namespace files
