// The scan of one PTSOLV output file into the station table, the "OUT"
// counts and the satellite event register.
#pragma once

#include <string_view>

namespace scanner {

// What the scan of one file read: its lines, and whether it stopped at a
// limit of lines (MAXLIN, and as many again in the outlier table) with more
// of the file left unread.
struct FileScanned {
  int lines = 0;
  bool cut = false;
};

// Scans the file open on locLfn; filNam names it in error messages.
FileScanned scanPtsolvFile(std::string_view filNam);

namespace detail {
// Whether the common epoch and table lines are read in one pass where they
// stand and the file is read ahead (true, as a run does) or every line goes
// through the layouts and the file is read plainly, the reference that tests
// hold the quick reading to.
extern bool quickLines;
}  // namespace detail

}  // namespace scanner
