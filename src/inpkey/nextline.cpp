// The line reader of the input file: skips blank and comment lines.
#include <string>

#include "inpkey/inpkey.h"
#include "textrec/fixtext.h"
#include "textrec/layout.h"
#include "textrec/unit.h"

namespace inpkey {

namespace {
// A run of blank lines longer than this is taken as the end of the file.
constexpr int maxBlankLines = 1000;

bool isCommentStart(char c) {
  return c == '#' || c == '!' || c == '*';
}
}  // namespace

std::string NEXTLINE(int lfn, int adjust) {
  int nBlank = 0;
  for (;;) {
    // The record as it stands in the read buffer, without a padded copy:
    // the columns past its end read as blanks.
    textrec::Line rec;
    std::string line(255, ' ');
    if (textrec::readLine(lfn, 255, rec) != textrec::RecStatus::ok ||
        textrec::getRec(rec.view(), "(A)", line) != textrec::RecStatus::ok) {
      return std::string(255, ' ');
    }
    if (nBlank > maxBlankLines) return std::string(255, ' ');
    if (adjust == 1) textrec::leftAdjust(line);
    if (textrec::isBlank(line)) {
      ++nBlank;
      continue;
    }
    if (isCommentStart(line[0])) continue;
    return line;
  }
}

}  // namespace inpkey
