// Small text helpers of the input-file reader: the command line as one text
// and the counting of a pattern in a text.
#include <string>
#include <string_view>

#include "inpkey/inpkey.h"
#include "runprot/process.h"
#include "textrec/fixtext.h"

namespace inpkey {

void ARGLINE(std::string& text) {
  // Each argument counts with at most 255 characters, and the joined text is
  // cut to the caller's field only once it has been shifted left: cutting
  // earlier would spend a character of the field on the blank that leads the
  // join, and a 255-character name would lose its last one.
  std::string joined;
  for (const std::string& arg : runprot::commandArgs()) {
    const std::string arg255 = textrec::fit(arg, 255);
    joined.resize(textrec::trimmed(joined).size());
    joined += ' ';
    joined += textrec::trimmed(arg255);
  }
  textrec::leftAdjust(joined);
  textrec::assignField(text, joined);
}

int CNTSTR(std::string_view pattern, std::string_view text, int& first) {
  first = 0;
  // An empty pattern would be found everywhere; it counts as absent.
  if (pattern.empty()) return 0;
  int count = 0;
  std::size_t from = 0;
  while (from < text.size()) {
    const std::size_t p = text.find(pattern, from);
    if (p == std::string_view::npos) break;
    if (count == 0) first = static_cast<int>(p) + 1;
    ++count;
    from = p + 1;  // overlapping occurrences count
  }
  return count;
}

}  // namespace inpkey
