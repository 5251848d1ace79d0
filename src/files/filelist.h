// Lists of file names from list keywords, their printing, and the splitting
// of one file name into its parts.
#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace files {

// A table of file names: nCol columns by nRow rows of fixed-length entries.
// The entries of a row are made when the row is first written: the run's
// table has room for a thousand files of 255 characters, and making all of
// them was 78 of the 205 page faults of a campaign of a dozen files.
struct FileTable {
  int nCol = 0;
  int nRow = 0;
  std::size_t len = 32;

  void resize(int cols, int rows, std::size_t entryLen);  // all entries blank
  // Makes the entries of the first rows now, so that a failure to allocate
  // them shows here rather than at some later write.
  void makeRows(int rows);
  std::string& at(int col, int row);  // 1-based; makes the rows up to row
  const std::string& at(int col, int row) const;

 private:
  std::size_t index(int col, int row) const;

  std::vector<std::string> cell_;  // the rows made so far, row by row
  std::string blank_;              // what the rows not made yet hold
};

// Fills the caller's table (sized nCol x maxFil with the caller's entry length).
void GTFILE(std::string_view keyWord, int nCol, int maxFil, int& nFil, FileTable& filnam);

// Builds the table itself, as large as the list.
void GTFILE2(std::string_view keyWord, int nCol, int& nFil, FileTable& filnam);

struct PrfileOpts {
  std::optional<int> lineWidth{};
  std::optional<int> nFil{};
  const FileTable* filnam = nullptr;
};
void PRFILE(std::string_view keyWord, std::string_view title, int nCol, const PrfileOpts& opt = {});

struct FileParts {
  std::string node, device, dir, name, ext, version;
};
// Splits name (left-adjusted in place); irc 0 split, 1 blank, 2 not well formed.
void SPLITFIL(int option, std::string& name, FileParts& parts, int& irc);

// Length without trailing blanks and NULs.
int LENSIG(std::string_view text);

}  // namespace files
