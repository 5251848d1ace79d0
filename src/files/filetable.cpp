#include <algorithm>

#include "files/filelist.h"

namespace files {

void FileTable::resize(int cols, int rows, std::size_t entryLen) {
  nCol = std::max(cols, 0);
  nRow = std::max(rows, 0);
  len = entryLen;
  cell.assign(static_cast<std::size_t>(nCol) * static_cast<std::size_t>(nRow),
              std::string(entryLen, ' '));
}

// Row by row: the columns of one listed file stand next to each other.
std::string& FileTable::at(int col, int row) {
  return cell.at(static_cast<std::size_t>(row - 1) * static_cast<std::size_t>(nCol) +
                 static_cast<std::size_t>(col - 1));
}

const std::string& FileTable::at(int col, int row) const {
  return cell.at(static_cast<std::size_t>(row - 1) * static_cast<std::size_t>(nCol) +
                 static_cast<std::size_t>(col - 1));
}

}  // namespace files
