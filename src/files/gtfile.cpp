/*
 * Fills a file table from a list keyword. Column 1 holds each listed name. Each further column
 * holds a derived name: the listed name through its last dot plus that column's extension, then
 * moved into that column's directory. Extensions and directories come from the keywords built by
 * columnKey, and "." in either means none. More than five columns, or more files than maxFil, end
 * the run with status 2.
 */
#include <algorithm>
#include <string>
#include <vector>

#include "files/columns.h"
#include "files/filelist.h"
#include "inpkey/inpkey.h"
#include "runprot/exitrc.h"
#include "runprot/lfns.h"
#include "textrec/fixtext.h"
#include "textrec/listio.h"

namespace files {

void GTFILE(std::string_view keyWord, int nCol, int maxFil, int& nFil, FileTable& filnam) {
  using textrec::fit;
  if (nCol > 5) {
    textrec::listWrite(runprot::errLfn, " *** gtfile: too many columns: ", nCol);
    runprot::EXITRC(2);
  }

  std::vector<std::string> keyValue;
  int irc = 0;
  // Index 0 stands for column 1 and keeps its "." default, because the loops start at column 2.
  std::vector<std::string> ext(static_cast<std::size_t>(std::max(nCol, 1)), fit(".", 3));
  std::vector<std::string> path(ext.size(), fit(".", 32));
  for (int i = 2; i <= nCol; ++i) {
    inpkey::READKEYS(detail::columnKey(keyWord, "_EXT_COL_", i), keyValue, irc);
    if (irc == 0 && !keyValue.empty()) {
      std::string v = keyValue.front();
      textrec::leftAdjust(v);
      ext[static_cast<std::size_t>(i - 1)] = fit(v, 3);
    }
  }
  for (int i = 2; i <= nCol; ++i) {
    inpkey::READKEYS(detail::columnKey(keyWord, "_PTH_COL_", i), keyValue, irc);
    if (irc == 0 && !keyValue.empty()) {
      path[static_cast<std::size_t>(i - 1)] = detail::columnDir(keyValue.front());
    }
  }

  // The list as views: its names are copied once, into the table.
  std::vector<std::string_view> listValue;
  inpkey::READKEYS(keyWord, listValue, irc);
  nFil = static_cast<int>(listValue.size());
  // A list whose first value is blank counts as empty.
  if (listValue.empty() || textrec::isBlank(listValue.front())) nFil = 0;
  if (nFil > maxFil) {
    textrec::listWrite(runprot::errLfn, " *** gtfile: too many files: ", keyWord, nFil);
    runprot::EXITRC(2);
  }
  if (nFil == 0) return;
  // The table is resized only when it is too small, and resizing blanks every entry; an entry
  // length of zero becomes 32.
  if (filnam.nCol < nCol || filnam.nRow < maxFil) {
    filnam.resize(std::max(nCol, filnam.nCol), maxFil, filnam.len == 0 ? 32 : filnam.len);
  }

  for (int j = 1; j <= nFil; ++j) {
    const std::string_view v = listValue[static_cast<std::size_t>(j - 1)];
    const std::size_t lastDot = v.rfind('.');
    // d is the length through the last dot: for "run1.dat" d is 5, so extension "LOG" gives
    // "run1.LOG", and a name without a dot gives just the extension.
    const std::size_t d = lastDot == std::string_view::npos ? 0 : lastDot + 1;
    textrec::assignField(filnam.at(1, j), v);
    for (int i = 2; i <= nCol; ++i) {
      const std::string& e = ext[static_cast<std::size_t>(i - 1)];
      if (textrec::eqPadded(e, ".")) {
        textrec::assignField(filnam.at(i, j), "");
      } else {
        textrec::assignField(filnam.at(i, j), std::string(v.substr(0, d)) + e);
      }
    }
  }

  // A derived name keeps its own file name and takes the column's directory.
  for (int j = 1; j <= nFil; ++j) {
    for (int i = 2; i <= nCol; ++i) {
      const std::string& p = path[static_cast<std::size_t>(i - 1)];
      if (textrec::eqPadded(p, ".")) continue;
      std::string& entry = filnam.at(i, j);
      // Everything through the entry's last separator is replaced, so "old/run1.LOG" with
      // directory "new/" becomes "new/run1.LOG".
      const std::size_t s = detail::lastSeparator(entry);
      textrec::assignField(entry, std::string(textrec::trimmed(p)) + entry.substr(s));
    }
  }
}

}  // namespace files
