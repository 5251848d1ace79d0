/*
 * Keeps a file table as one row-major vector whose rows are made only as they are needed. Rows
 * past the vector's end read as the blank entry, and a write into such a row grows the vector
 * through that row.
 */
#include <algorithm>
#include <stdexcept>

#include "files/filelist.h"

namespace files {

void FileTable::resize(int cols, int rows, std::size_t entryLen) {
  nCol = std::max(cols, 0);
  nRow = std::max(rows, 0);
  len = entryLen;
  cell_.clear();
  blank_.assign(entryLen, ' ');
}

void FileTable::makeRows(int rows) {
  const std::size_t n =
      static_cast<std::size_t>(std::clamp(rows, 0, nRow)) * static_cast<std::size_t>(nCol);
  if (cell_.size() < n) cell_.resize(n, blank_);
}

// Row by row: the columns of one listed file stand next to each other.
std::size_t FileTable::index(int col, int row) const {
  const std::size_t i = static_cast<std::size_t>(row - 1) * static_cast<std::size_t>(nCol) +
                        static_cast<std::size_t>(col - 1);
  // Bounds come from nRow and nCol, not from cell_'s size, so an entry in a row not made yet is
  // still valid.
  if (row < 1 || col < 1 || i >= static_cast<std::size_t>(nRow) * static_cast<std::size_t>(nCol)) {
    throw std::out_of_range("file table entry out of range");
  }
  return i;
}

std::string& FileTable::at(int col, int row) {
  const std::size_t i = index(col, row);
  if (i >= cell_.size()) makeRows(row);
  return cell_[i];
}

const std::string& FileTable::at(int col, int row) const {
  const std::size_t i = index(col, row);
  // Reading never makes rows, so a const table shows blanks for rows that were never written.
  return i < cell_.size() ? cell_[i] : blank_;
}

}  // namespace files
