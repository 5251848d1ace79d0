// The unit table: logical file numbers (LFNs) mapped to open files. LFN 5 is
// standard input and LFN 6 standard output; both are always open. Every other
// unit is opened by name. Output is buffered and flushed when a unit is
// closed and when the process ends, never per record.
#pragma once

#include <csignal>
#include <cstddef>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "textrec/unit_read.h"
#include "textrec/unit_write.h"
#include "textrec/values.h"

namespace textrec {

// The bytes each unit reads ahead and writes behind. Large enough that a
// campaign of hundreds of megabytes costs few system calls, small enough to
// stay near the processor while its lines are scanned.
inline constexpr std::size_t unitBufferSize = 256 * 1024;

enum class OpenStatus { oldFile, unknown, newFile, scratch };

// How a file that the run writes is written. For both kinds of output the
// name stands for the file its symbolic links point to (the links stay), and
// a device, FIFO or socket is written as it is: never replaced, cut or
// deleted; a FIFO without a reader fails to open (ENXIO) instead of taking
// the records nobody reads.
//   log:   written in place as the run goes (the program output, the error
//          file), so that a user can follow it.
//   whole: written to a temporary file beside it, which the output
//          register puts in place at its commit or removes at its roll back
//          (files/outputregister.h); until then the file keeps its old
//          contents.
enum class OutputKind { none, log, whole };

struct OpenRequest {
  OpenStatus status = OpenStatus::unknown;
  bool formatted = true;
  bool readOnly = false;
  OutputKind output = OutputKind::none;  // files opened for writing only
};

// Opens the named file on lfn (a unit still open on lfn is closed first).
// Returns 0 or the platform's error code (errno). "OLD" needs an existing
// file; "UNKNOWN" opens or creates it, and the first write replaces the old
// contents; "NEW" fails on an existing file; "SCRATCH" makes an anonymous file.
int openUnit(int lfn, std::string_view name, const OpenRequest& req);

// Closes the unit, deleting its file when asked. Returns 0 or errno; closing
// a unit that is not open is no error. A whole output is not replaced yet:
// it is handed to the output register, its temporary file to be put in
// place at the commit, or its file to be deleted there when it was closed
// with deletion. A device, FIFO or socket is never deleted.
int closeUnit(int lfn, bool deleteFile = false);

// A whole output closed complete, handed over to the output register
// (files/outputregister.h), which decides what becomes of it: its temporary
// file, still open on fd, to replace target at the commit; or (temp empty,
// fd -1) target to be deleted there. name as opened.
struct ClosedWhole {
  int lfn = 0;
  std::string name;
  std::string target;
  std::string temp;
  int fd = -1;
};
// Where closeUnit hands each whole output: set once by the register. With
// none set, a closed whole output is rolled back at once.
using WholeSink = void (*)(ClosedWhole closed);
void setWholeSink(WholeSink sink);

// The LFNs of the whole outputs still open, ascending.
std::vector<int> openWholeOutputs();

// Drops a whole output still open without handing it over: its temporary
// file closed and removed, its target as it was.
void dropWholeOutput(int lfn);

// For an input opened read-only: whether its file has changed since it was
// opened (another size or modification time, or the name now naming another
// file or none). False for units of other kinds.
bool inputChanged(int lfn);

// Back to the first record. Returns 0 or errno.
int rewindUnit(int lfn);

bool unitOpen(int lfn);

// The name under which the unit was opened (blank for 5, 6 and closed units).
std::string unitName(int lfn);

// Answers about a named file. An open file is recognised by its identity on
// disk (device and inode), so other spellings of its name find it too.
struct NameInquiry {
  bool exists = false;
  bool open = false;
  int lfn = -1;  // the unit it is open on, -1 when not open
};
// Returns 0 or errno when the file system cannot answer.
int inquireName(std::string_view name, NameInquiry& out);

// Opens the named file on lfn as an inquiry by name followed by openUnit
// would, in one open: when the open succeeds, the unit on which the same file
// was open already and then the unit on lfn are closed before the new unit
// takes lfn. When it fails, nothing is closed and the errno is returned.
// Not for "SCRATCH" (EINVAL), whose file is not the named one.
int openUnitTakingOver(int lfn, std::string_view name, const OpenRequest& req);

// The signal (SIGINT, SIGTERM, SIGHUP) that asked the run to stop, set by
// its handler; 0 while none has. The run looks at it between lines and ends
// in order; a write blocked on a FIFO gives up when it is set.
extern volatile std::sig_atomic_t stopSignal;

// LFNs of all open units (5 and 6 included), ascending.
std::vector<int> openUnits();

// Flushes every buffered output unit.
void flushAllUnits();

// A failed write sticks to its unit, the way a stream's error flag does: the
// unit keeps the errno of its first failed write, flush or close, and later
// writes to it do nothing but return that errno. The failure is reported
// where the unit is closed or at the end of the run, not at every record.

// The first failure of the open unit, 0 when none.
int unitError(int lfn);

// Writes out the unit's buffered records; returns unitError(lfn).
int flushUnit(int lfn);

// A failure that nobody has reported yet: of an open unit, or of one that
// was closed (without deleting its file) after it failed.
struct UnitFailure {
  int lfn = 0;
  std::string name{};  // as opened; blank for the console
  int err = 0;
};
// Flushes every output unit, then hands out each failure not handed out
// before, by ascending LFN; each is handed out once. With an LFN: only the
// failures of that unit, nothing flushed.
std::vector<UnitFailure> takeFailures(int onlyLfn = 0);

// True while some open unit has failed (handed out or not).
bool anyUnitFailed();

// Forgets the failures recorded so far, the console's included (it is
// never closed), so that the next test starts clean. Tests only.
void clearFailures();

}  // namespace textrec
