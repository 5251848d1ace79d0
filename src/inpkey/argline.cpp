// Small text helpers of the input-file reader: the command line as one text
// and the counting of a pattern in a text.
#include <string>
#include <string_view>

#include "inpkey/inpkey.h"
#include "runprot/process.h"
#include "textrec/fixtext.h"

namespace inpkey {

void ARGLINE(std::string& text) {
  textrec::assignField(text, "");
  for (const std::string& arg : runprot::commandArgs()) {
    // An argument counts with at most 255 characters; the joined text is cut
    // to the caller's field after every argument, not only at the end.
    const std::string arg255 = textrec::fit(arg, 255);
    std::string joined(textrec::trimmed(text));
    joined += ' ';
    joined += textrec::trimmed(arg255);
    textrec::assignField(text, joined);
  }
  textrec::leftAdjust(text);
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
