// The column keywords that go with a file list keyword, shared by the
// routines that build and print file lists.
#pragma once

#include <string>
#include <string_view>

namespace files::detail {

// The keyword of column col for the list keyword listKey, e.g. FILLST_EXT_COL_2.
std::string columnKey(std::string_view listKey, std::string_view suffix, int col);

// The directory of a column from its first value: a directory that has
// characters after its last separator gets that separator appended.
std::string columnDir(std::string_view value);

// Position (1-based) of the last "\" or "/" in text, 0 when there is none.
std::size_t lastSeparator(std::string_view text);

}  // namespace files::detail
