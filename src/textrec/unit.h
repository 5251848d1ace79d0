// The unit table: logical file numbers (LFNs) mapped to open files. LFN 5 is
// standard input and LFN 6 standard output; both are always open. Every other
// unit is opened by name. Output is buffered and flushed when a unit is
// closed and when the process ends, never per record.
#pragma once

#include <algorithm>
#include <bit>
#include <csignal>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "textrec/line.h"
#include "textrec/newlines.h"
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

// Reads the next record of the unit into line, cut or blank-padded to len
// characters. CR LF and LF both end a record; a last line without an end is a
// record; the rest of a line longer than len is skipped without being kept.
RecStatus readRecord(int lfn, std::string& line, std::size_t len);

// The same record as a view of at most len characters, without padding (the
// columns past its end read as blanks). The view lives in the unit's read
// buffer and stays valid until the next operation on the unit.
RecStatus readLine(int lfn, std::size_t len, Line& line);

// The unit's file is to be read from its start to its end, record after
// record: from now on its next block is read in the background while the
// records of the block before it are handed out. What the reads hand out
// does not change; anything else done with the unit (a write, a rewind, a
// close) first waits for the read in flight and puts the file position back
// behind the bytes handed out. Only for a regular file opened by name that
// has not been read or written yet; for any other unit nothing changes.
// Where the process may use only one processor, or for a file below 1 MiB,
// the hand-overs between the threads would cost more than the reads gain
// and nothing changes either, unless always is set (for tests).
void readAhead(int lfn, bool always = false);

// The files that the run is to open for reading, in the order it opens
// them: the next ones are read whole in the background while the one before
// is scanned, and the first read of the unit that opens one of them
// read-only, as the next of the list, takes it over if it is unchanged
// since. What the reads hand out does not change. Only regular files of up
// to 1 MiB are read there (larger ones are read ahead as they are scanned),
// from the 17th file of the list on, and only where a second processor may
// be used; always (for tests) reads from the first file on, on any machine.
// A file opened out of the list's order stops the reading on. A later call
// replaces the list.
void readSoon(std::vector<std::string> names, bool always = false);

namespace detail {
// Set while a read or afterRead fault is armed: the reads of every unit then
// take the path that counts them. Tests only; a shipped run never sets it.
extern bool readFaultsArmed;

// Waits until the files that readSoon is reading have been read, so that a
// test can change them after it. Tests only.
void settleSoon();

// The characters of a record of chunk bytes that a reader sees: at most len,
// without the CR of a CR LF unless the cut has removed it already.
inline std::size_t visibleLen(const char* start, std::size_t chunk, std::size_t len) {
  std::size_t keep = chunk < len ? chunk : len;
  if (chunk <= len && chunk > 0 && start[chunk - 1] == '\r') --keep;
  return keep;
}
}  // namespace detail

// The lines of one unit, handed out exactly as readLine hands them out, for
// a scan that reads a whole file line by line: a line that lies complete in
// the unit's read buffer is split off right here, without a look-up of the
// unit per line; anything else (the end of the buffer, the end of the file,
// a long line, an error) goes through readLine. The unit must stay open
// while the source is used; other reads of it in between are noticed and
// the source goes back through readLine.
class LineSource {
 public:
  explicit LineSource(int lfn) : lfn_(lfn) {}

  // What takeWhile handed out: the lines in all, and whether the last of
  // them is one that take declined.
  struct Taken {
    int lines = 0;
    bool declined = false;
  };

  // Hands the lines that lie complete in the window, at most max of them,
  // to take(line) one after another, each as next would hand it out, for
  // as long as take accepts them (returns true). A declined line is handed
  // out all the same: it is then in out, as next would have left it, and
  // the run ends. A run also ends where the window does, or at max lines;
  // next goes on from there. For a run of lines that a scan treats alike:
  // the unit's mark is set once, not per line. take must not read the unit.
  template <class Take>
  Taken takeWhile(std::size_t len, Line& out, int max, Take&& take) {
    Taken t;
    if (detail::readFaultsArmed || cur_ == end_ || *fills_ != fillsSeen_ || base_ + *rpos_ != cur_)
        [[unlikely]]
      return t;
    const char* cur = cur_;
    const char* blk = blk_;
    std::uint64_t mask = mask_;
    while (t.lines < max) {
      if (mask == 0) {
        if (static_cast<std::size_t>(end_ - blk) <= detail::newlineBlock) break;
        blk += detail::newlineBlock;
        mask = detail::newlineMask(
            blk, std::min(detail::newlineBlock, static_cast<std::size_t>(end_ - blk)));
        continue;
      }
      const char* e = blk + std::countr_zero(mask);
      mask &= mask - 1;
      const Line line(cur, detail::visibleLen(cur, static_cast<std::size_t>(e - cur), len));
      cur = e + 1;
      ++t.lines;
      if (!take(line)) {
        out = line;
        t.declined = true;
        break;
      }
    }
    cur_ = cur;
    blk_ = blk;
    mask_ = mask;
    *rpos_ = static_cast<std::size_t>(cur - base_);
    return t;
  }

  RecStatus next(std::size_t len, Line& out) {
    if (detail::readFaultsArmed) [[unlikely]]
      return refill(len, out);
    // The window is still the unit's own unread part, unless another read
    // of the unit has moved on or refilled the buffer since.
    if (cur_ != end_ && *fills_ == fillsSeen_ && base_ + *rpos_ == cur_) {
      for (;;) {
        if (mask_ != 0) {
          const char* e = blk_ + std::countr_zero(mask_);
          mask_ &= mask_ - 1;
          const auto chunk = static_cast<std::size_t>(e - cur_);
          out = Line(cur_, detail::visibleLen(cur_, chunk, len));
          cur_ = e + 1;
          *rpos_ = static_cast<std::size_t>(cur_ - base_);
          return RecStatus::ok;
        }
        // No line end in the rest of the window: the line goes on past it.
        if (static_cast<std::size_t>(end_ - blk_) <= detail::newlineBlock) break;
        blk_ += detail::newlineBlock;
        mask_ = detail::newlineMask(
            blk_, std::min(detail::newlineBlock, static_cast<std::size_t>(end_ - blk_)));
      }
    }
    return refill(len, out);
  }

 private:
  RecStatus refill(std::size_t len, Line& out);

  int lfn_;
  const char* base_ = nullptr;  // the unit's read buffer
  const char* cur_ = nullptr;   // its unread bytes [cur_, end_)
  const char* end_ = nullptr;
  const char* blk_ = nullptr;    // the block of the window that mask_ covers
  std::uint64_t mask_ = 0;       // the line ends in it not handed out yet
  std::size_t* rpos_ = nullptr;  // the unit's own marks, kept in step
  const std::uint64_t* fills_ = nullptr;
  std::uint64_t fillsSeen_ = 0;
};

// Writes one record. Returns 0 or errno.
int writeRecord(int lfn, std::string_view rec);

namespace detail {
extern int messageLfn;
}  // namespace detail

// The unit whose messages must reach their file as they are written (the
// error channel): the writing of a layout or list to it ends with a flush,
// so that no message is lost to a run that is killed. 0 for none.
inline void setMessageUnit(int lfn) {
  detail::messageLfn = lfn;
}
void flushMessage(int lfn);

// The signal (SIGINT, SIGTERM, SIGHUP) that asked the run to stop, set by
// its handler; 0 while none has. The run looks at it between lines and ends
// in order; a write blocked on a FIFO gives up when it is set.
extern volatile std::sig_atomic_t stopSignal;

// A watcher of the records written through the layouts and free format to
// one LFN, whichever unit they end up on: the run summary looks at the
// error channel for the first error of the run. One watcher at most; a
// null tap or an lfn below 0 removes it. While a TapPause lives the watcher
// sees nothing (the copies of another program's messages are no messages
// of this run).
using RecordTap = void (*)(std::string_view rec);
void setRecordTap(int lfn, RecordTap tap);
// The same for the LFN that *lfn holds when each record is written: the
// error channel of a run moves to its file while the run opens it.
void setRecordTapAt(const int* lfn, RecordTap tap);
namespace detail {
extern int tapLfn;
extern const int* tapLfnAt;
extern int tapPaused;
void callTap(std::string_view rec);
}  // namespace detail
inline void tapRecord(int lfn, std::string_view rec) {
  const int tapped = detail::tapLfnAt != nullptr ? *detail::tapLfnAt : detail::tapLfn;
  if (lfn == tapped && detail::tapPaused == 0) detail::callTap(rec);
}
struct TapPause {
  TapPause() { ++detail::tapPaused; }
  ~TapPause() { --detail::tapPaused; }
  TapPause(const TapPause&) = delete;
  TapPause& operator=(const TapPause&) = delete;
};

// The unit that a record meant for lfn goes to: lfn itself when it is open,
// else the console, so that no message is lost to a channel that is not open
// yet or any more.
int recordUnit(int lfn);

// Writes one record to recordUnit(lfn), looking the unit up once; returns
// that unit (a failure sticks to it, as with writeRecord).
int writeRecordOrConsole(int lfn, std::string_view rec);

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

// For tests of the paths that report failures: the nth write of a record,
// or the nth writing-out of the buffer, to the unit on lfn from now on
// fails with err; a close fault makes the next close of the unit fail. Each
// of these faults happens once.
//
// The open and read faults strike `times` times in a row, from the nth on:
// an open fault fails the nth open of the file of that name (as opened,
// without trailing blanks; on any unit when lfn is 0) from now on, and the
// opens after it, with err; a read fault makes the nth record read of the
// unit on lfn from now on return an error with errno set to err, without
// taking the record, which the read after it hands out. afterRead calls
// action right after the nth record read of the unit has handed out its
// record (or met the end), so that a test can change the file while it is
// being read. A record read is one readLine, readRecord or LineSource::next.
enum class FaultOp { write, flush, close, open, read, afterRead };
struct UnitFault {
  int lfn = 0;
  FaultOp op = FaultOp::write;
  int nth = 1;
  int err = 0;
  std::string name{};              // open faults only
  int times = 1;                   // open and read faults only
  std::function<void()> action{};  // afterRead only
};
void injectFault(const UnitFault& fault);
// Disarms every fault and forgets the failures recorded so far, the
// console's included (it is never closed), so that the next test starts clean.
void clearFaults();

}  // namespace textrec
