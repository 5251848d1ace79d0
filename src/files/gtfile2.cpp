#include <algorithm>
#include <new>
#include <string>
#include <vector>

#include "files/columns.h"
#include "files/filelist.h"
#include "files/limits.h"
#include "inpkey/inpkey.h"
#include "runprot/exitrc.h"
#include "runprot/lfns.h"
#include "textrec/fixtext.h"
#include "textrec/listio.h"

namespace files {

void GTFILE2(std::string_view keyWord, int nCol, int& nFil, FileTable& filnam) {
  using textrec::fit;
  // The list as views: its names are copied once, into the table.
  std::vector<std::string_view> listValue;
  int ircList = 0;
  inpkey::READKEYS(keyWord, listValue, ircList);
  nFil = static_cast<int>(listValue.size());

  // The table gets a row per value even when the list turns out to be empty.
  const std::size_t len = filnam.len == 0 ? 32 : filnam.len;
  ALCERR(allocStatus([&] {
           filnam.resize(nCol, nFil, len);
           filnam.makeRows(nFil);
         }),
         "filnam", {nCol, nFil}, "GTFILE2");
  std::vector<std::string> ext;
  std::vector<std::string> path;
  const std::size_t cols = static_cast<std::size_t>(std::max(nCol, 0));
  ALCERR(allocStatus([&] { ext.assign(cols, fit(".", 3)); }), "ext", {nCol}, "GTFILE2");
  ALCERR(allocStatus([&] { path.assign(cols, fit(".", 32)); }), "path", {nCol}, "GTFILE2");

  if (listValue.empty() || textrec::isBlank(listValue.front())) nFil = 0;
  if (nCol > 9) {
    textrec::listWrite(runprot::errLfn, " *** gtfile: too many columns: ", nCol);
    runprot::EXITRC(2);
  }

  std::vector<std::string> keyValue;
  int irc = 0;
  for (int i = 2; i <= nCol; ++i) {
    inpkey::READKEYS(detail::columnKey(keyWord, "_EXT_COL_", i), keyValue, irc);
    std::string e(3, ' ');
    if (irc == 0 && !keyValue.empty() &&
        textrec::listRead(keyValue.front(), e) == textrec::RecStatus::ok) {
      ext[static_cast<std::size_t>(i - 1)] = e;
    }
  }
  for (int i = 2; i <= nCol; ++i) {
    inpkey::READKEYS(detail::columnKey(keyWord, "_PTH_COL_", i), keyValue, irc);
    if (irc == 0 && !keyValue.empty()) {
      path[static_cast<std::size_t>(i - 1)] = detail::columnDir(keyValue.front());
    }
  }

  // The list is read again only to report a missing keyword once more: the
  // values of one that exists have not changed since, and may be a thousand.
  if (ircList != 0) inpkey::READKEYS(keyWord, listValue, ircList);
  std::string whole;
  FileParts parts;
  for (int j = 1; j <= nFil && j <= static_cast<int>(listValue.size()); ++j) {
    const std::string_view v = listValue[static_cast<std::size_t>(j - 1)];
    whole = v;
    int ircSplit = 0;
    SPLITFIL(1, whole, parts, ircSplit);
    std::string bare(textrec::trimmed(parts.name));
    if (!bare.empty() && bare.back() == '.') bare.pop_back();

    textrec::assignField(filnam.at(1, j), v);
    for (int i = 2; i <= nCol; ++i) {
      const std::string& p = path[static_cast<std::size_t>(i - 1)];
      const std::string& e = ext[static_cast<std::size_t>(i - 1)];
      const bool hasDir = !textrec::eqPadded(p, ".");
      const bool hasExt = !textrec::eqPadded(e, ".");
      std::string entry = hasDir ? std::string(textrec::trimmed(p)) : std::string();
      entry += bare;
      if (hasExt) entry += "." + e;
      textrec::assignField(filnam.at(i, j), entry);
    }
  }
}

}  // namespace files
