/*
 * Builds the keywords and directories of a list's extra columns from its list keyword and the
 * first value given for each column.
 */
#include "files/columns.h"

#include "textrec/fixtext.h"
#include "textrec/layout.h"

namespace files::detail {

std::string columnKey(std::string_view listKey, std::string_view suffix, int col) {
  return textrec::putStr(255, "(a,a,i1)", textrec::trimmed(listKey), suffix, col);
}

std::size_t lastSeparator(std::string_view text) {
  const std::size_t s = text.find_last_of("\\/");
  return s == std::string_view::npos ? 0 : s + 1;
}

std::string columnDir(std::string_view value) {
  std::string dir = textrec::fit(value, 32);
  const std::size_t s = lastSeparator(dir);
  if (s > 0 && textrec::trimLen(dir) > s) {
    // The separator already found is appended, so "data/in" (s 5, trimmed length 7) becomes
    // "data/in/"; a value that already ends in a separator is left as it is.
    dir = textrec::fit(std::string(textrec::trimmed(value)) + dir[s - 1], 32);
  }
  return dir;
}

}  // namespace files::detail
