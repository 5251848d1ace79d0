// The outputs of a run as one transaction. The data outputs are written to
// temporary files beside their files (textrec::OutputKind::whole) and put in
// place together at a single commit point, just before the end of the run;
// every earlier end abandons them and leaves the old files as they were.
// Each output, the program output and error file included, is locked for
// the run, so that a second run that would write it stops before it does.
#pragma once

#include <string_view>

namespace files {

// Takes the lock of the output that the name (variables resolved) stands
// for, and removes the temporary files that killed runs left beside it.
// False when another run holds it. A device, FIFO or socket is not locked,
// nor is a file whose folder allows no lock file: its open then succeeds or
// fails as it would have.
bool lockOutput(std::string_view name);

// Gives back every lock of the run and removes the lock files.
void releaseOutputLocks();

// The commit point: the data outputs closed so far replace their files (an
// empty list is deleted) and are synced to disk with their folders. Every
// failure is reported with the title msgHead and what failed; then the
// outputs that could not be put in place keep their old files. False when
// something failed.
bool commitOutputs(std::string_view msgHead);

// Removes the temporary files of every data output not committed.
void abandonOutputs();

// Whether the commit of the run has put the output opened under the name in
// place (or deleted it, as its close asked): false before any commit, and for
// an output whose file kept its old contents. For the run summary, which
// says what became of every output.
bool outputCommitted(std::string_view name);
// Forgets the commit of an earlier run in the same process.
void forgetCommit();

}  // namespace files
