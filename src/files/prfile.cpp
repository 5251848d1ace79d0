/*
 * Prints a table of file names to the program output, with one numbered row per file and one
 * 32-character column per column of the list, headed by titles read from the input keywords. The
 * columns are split into blocks that fit the line width, and each block repeats the row numbers
 * under its own dashed header. The names come from the caller's table when both its count and the
 * table are given, and otherwise from GTFILE2 under the keyword.
 */
#include <algorithm>
#include <new>
#include <string>
#include <vector>

#include "files/columns.h"
#include "files/filelist.h"
#include "files/limits.h"
#include "inpkey/inpkey.h"
#include "runprot/lfns.h"
#include "textrec/fixtext.h"
#include "textrec/layout.h"
#include "textrec/listio.h"
#include "textrec/values.h"

namespace files {

namespace {

// Width of a title or name cell; with the one-blank gap after it, a column takes 33 characters.
constexpr std::size_t kEntry = 32;
// A block must hold at least one column of 33 characters after the number.
constexpr int kMinWidth = 38;

}  // namespace

void PRFILE(std::string_view keyWord, std::string_view title, int nCol, const PrfileOpts& opt) {
  using textrec::fit;
  const int outLfn = runprot::outLfn;
  // Example: with no width given the width is 79, so (79-5)/33 = 2 columns per block, and 5
  // columns make (5-1)/2+1 = 3 blocks; the floor of 38 keeps perBlock at 1 or more.
  const int width = std::max(opt.lineWidth.value_or(79), kMinWidth);
  const std::string dash(static_cast<std::size_t>(width), '-');
  const int perBlock = (width - 5) / 33;
  const int nBlock = (nCol - 1) / perBlock + 1;

  std::vector<std::string> colTit;
  ALCERR(allocStatus([&] {
           colTit.assign(static_cast<std::size_t>(std::max(nCol, 0)),
                         fit("Title not specified", kEntry));
         }),
         "colTit", {nCol}, "prfile");
  std::vector<std::string> keyValue;
  int irc = 0;
  for (int i = 1; i <= nCol; ++i) {
    inpkey::READKEYS(detail::columnKey(keyWord, "_TXT_COL_", i), keyValue, irc);
    if (irc == 0 && !keyValue.empty()) {
      std::string t = keyValue.front();
      textrec::leftAdjust(t);
      colTit[static_cast<std::size_t>(i - 1)] = fit(t, kEntry);
    }
  }

  FileTable list;
  list.len = kEntry;
  int nFil = 0;
  if (opt.nFil && opt.filnam) {
    nFil = *opt.nFil;
    const FileTable& given = *opt.filnam;
    ALCERR(allocStatus([&] {
             list.resize(nCol, nFil, kEntry);
             list.makeRows(nFil);
           }),
           "filnam", {nCol, nFil}, "PRFILE");
    // Only the rows and columns that both the caller's table and the new list have are copied,
    // each fitted to 32 characters.
    for (int j = 1; j <= nFil && j <= given.nRow; ++j) {
      for (int i = 1; i <= nCol && i <= given.nCol; ++i)
        list.at(i, j) = fit(given.at(i, j), kEntry);
    }
  } else {
    GTFILE2(keyWord, nCol, nFil, list);
  }

  if (!textrec::isBlank(title)) {
    const std::string_view t = textrec::trimmed(title);
    textrec::putRec(outLfn, "(1X,A)", t);
    // The underline is as long as the trimmed title.
    textrec::putRec(outLfn, "(1X,A,/)", fit(dash, t.size()));
  }

  const std::string gap = " ";
  for (int b = 1; b <= nBlock; ++b) {
    const int first = (b - 1) * perBlock + 1;
    const int last = std::min(first + perBlock - 1, nCol);

    std::vector<textrec::Val> header{textrec::Val("File  ")};
    for (int i = first; i <= last; ++i) {
      header.emplace_back(colTit[static_cast<std::size_t>(i - 1)]);
      header.emplace_back(gap);
    }
    textrec::putRec(outLfn, "(1X,A)", dash);
    textrec::putRecV(outLfn, "(1X,10A)", header);
    textrec::putRec(outLfn, "(1X,A)", dash);

    for (int j = 1; j <= nFil; ++j) {
      const std::string number = textrec::putStr(6, "(I4,2X)", j);
      std::vector<textrec::Val> row{textrec::Val(number)};
      for (int i = first; i <= last; ++i) {
        row.emplace_back(list.at(i, j));
        row.emplace_back(gap);
      }
      textrec::putRecV(outLfn, "(1X,10A)", row);
    }

    // Only the last block closes with a dash line and a blank record; the earlier ones are
    // followed by a list-directed write with no items.
    if (b == nBlock) {
      textrec::putRec(outLfn, "(1X,A)", dash);
      textrec::putRec(outLfn, "(/)");
    } else {
      textrec::listWrite(outLfn);
    }
  }
}

}  // namespace files
