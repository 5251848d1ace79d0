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
    std::string rec;
    std::string line(255, ' ');
    if (textrec::readRecord(lfn, rec, 255) != textrec::RecStatus::ok ||
        textrec::getRec(rec, "(A)", line) != textrec::RecStatus::ok) {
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
