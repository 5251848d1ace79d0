// Reports of outputs that lost records: a failed write, flush or close of a
// file that the run writes, the console included.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace runprot {

// Writes the report of a failed write, flush or close of the unit lfn: the
// title line (" *** SR EXIT_PGM: WRITE FAILED"), the file's name, its LFN and
// the system's text for err. It goes to the error channel; to the console
// when the failing unit is the error channel (or the channel has failed
// too); to standard error when the console is what failed.
void WRTERR(std::string_view title, int lfn, std::string_view filNam, int err);

// Writes the records straight to standard error, which is no unit of the
// table: for what must be said where no channel of the run can say it.
void toStandardError(const std::vector<std::string>& records);

// Flushes every output and reports each failure not reported before, with
// the title msgHead followed by "WRITE FAILED". True when some output of the
// run has failed, reported now or earlier.
bool CKWRITE(std::string_view msgHead);

// Closes an output unit, deleting its file when asked. A failure of the
// unit is reported and ends the run with return code 2; so does a file that
// was to be deleted and stays.
void CLSCHK(int lfn, std::string_view msgHead, bool deleteFile = false);

// Closes an input that the run has read. A file that changed while it was
// read (see textrec::inputChanged) ends the run with a message that names it
// and return code 2: what was read may mix old and new contents.
void CLSINP(int lfn, std::string_view msgHead);

}  // namespace runprot
