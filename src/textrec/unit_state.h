// The state of the unit table, shared by its parts: the table and its units
// (unit.cpp), the reading of records (unit_read.cpp), the reading in the
// background (unit_ahead.cpp) and the writing of records (unit_write.cpp).
// For those files only; everyone else goes through textrec/unit.h.
#pragma once

#include <sys/stat.h>
#include <sys/types.h>
#include <time.h>

#include <algorithm>
#include <array>
#include <csignal>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "textrec/prefault.h"
#include "textrec/readahead.h"
#include "textrec/record_copier.h"
#include "textrec/unit.h"

namespace textrec::units {

// Large enough that a file is read and written in few system calls, small
// enough that a unit never holds much: a line longer than this is read
// through the buffer, not into memory.
constexpr std::size_t bufSize = unitBufferSize;

// The largest file that the run names among the files it opens next
// (readSoon) and that is read whole in the background before it is opened,
// into a buffer of this size; a larger one is read ahead block by block.
constexpr std::size_t wholeSize = 1024 * 1024;

constexpr int stdinLfn = 5;
constexpr int stdoutLfn = 6;

// A unit whose file is read ahead (readAhead): while its lines are handed
// out of the read buffer, the next block is read into a second buffer in the
// background. Each block handed over ends with a whole line: the cut line at
// its end is moved to the front of the next block, so the read buffer is
// always used up at its last byte when the next block takes its place, and
// the two buffers change places without a copy.
struct Ahead {
  detail::BackgroundRead job;
  std::unique_ptr<char[]> next;  // the block being read: the cut line, then the read
  std::size_t cut = 0;           // bytes of the cut line at the front of next
  std::size_t room = 0;          // of the read in flight
  off_t pos = 0;                 // the file position behind the reads that have come back
  bool end = false;              // the file has no more to read
};

// The records written to a unit and not flushed yet: room for bufSize
// bytes, taken at the first write, into which the writes copy their bytes.
class WriteBuffer {
 public:
  bool empty() const { return size_ == 0; }
  std::size_t size() const { return size_; }
  std::string_view view() const { return {data_.get(), size_}; }
  void clear() { size_ = 0; }
  // The room behind the records; 0 before the first write.
  std::size_t room() const { return data_ ? bufSize - size_ : 0; }
  // Where the next record goes, after making room for bufSize bytes.
  char* end() {
    if (!data_) data_ = std::make_unique_for_overwrite<char[]>(bufSize);
    return data_.get() + size_;
  }
  // The n bytes written at end() become records.
  void grow(std::size_t n) { size_ += n; }
  // The buffer and its count of bytes, for a writer that appends to them
  // itself (RecordCopier) while nobody else touches the unit.
  detail::CopierBase::Spot spot() {
    end();
    return {data_.get(), &size_};
  }

 private:
  std::unique_ptr<char[]> data_;
  std::size_t size_ = 0;
};

struct Unit {
  int fd = -1;
  std::string name;  // as opened, without trailing blanks; empty for 5, 6 and scratch
  bool readable = false;
  bool writable = false;
  bool standard = false;  // fd 0 or 1: never closed, never truncated
  bool regular = false;   // a regular file, which a write may cut; devices and pipes are not cut
  bool scratch = false;
  // An output that is a device, FIFO or socket: written as it is, never deleted.
  bool special = false;

  // A whole output: the records go to the temporary file temp, which
  // replaces target at the commit.
  bool whole = false;
  std::string target;
  std::string temp;

  // A read-only input: its size and modification time at the open, to tell
  // whether it changed while it was read.
  bool watched = false;
  off_t sizeWhenOpened = 0;
  timespec mtimeWhenOpened{};

  // The identity of the open file on disk, taken when it was opened: a file
  // keeps it while open, and the look-up of a name compares it with every
  // open unit.
  bool idKnown = false;
  dev_t dev = 0;
  ino_t ino = 0;

  // A sequential write replaces whatever follows it: the first write after
  // the open, a rewind or a read cuts the file at the current position.
  bool cutOnWrite = true;

  // Bytes [rpos, rend) of rbuf are read from the file and not handed out
  // yet; the record that readLine hands out lies just before rpos, or in
  // spill when it was longer than the buffer.
  std::unique_ptr<char[]> rbuf;
  std::size_t rcap = bufSize;  // wholeSize once a file read whole was taken over
  std::size_t rpos = 0;
  std::size_t rend = 0;
  bool atEnd = false;
  // Counts the reads into rbuf, so that a line source can tell that the
  // bytes it has split into lines are still where it left them.
  std::uint64_t fills = 0;
  std::string spill;

  // A regular file's size when it was opened, and the bytes read since the
  // open or the last rewind: a read that comes back short right at that size
  // has met the end, and the next read would only say so. A campaign reads a
  // thousand small files, one read each. -1 for units of unknown size and
  // once the unit has written: its file is no longer the one that was measured.
  off_t sizeAtOpen = -1;
  off_t readPos = 0;
  bool endSeen = false;

  // Set while the file is read ahead. readPos then counts the bytes handed
  // to the read buffer, which is where the file position is put back to
  // when the reading ahead stops.
  std::unique_ptr<Ahead> ahead;
  // A file that the pace verdict weighs: when the scan chose how to read it
  // (0 for a file not weighed), and whether it is read ahead.
  std::int64_t paceStartNs = 0;
  bool paceAhead = false;
  // The whole file, read in the background before the open (readSoon)
  // while the file was as the open found it: the first read takes it over.
  std::unique_ptr<char[]> soonBuf;
  std::size_t soonGot = 0;

  WriteBuffer wbuf;

  int firstErrno = 0;     // the first failed write, flush or close; sticks
  bool reported = false;  // handed out by takeFailures()
};

// Buffers of one size that units give back for the next ones to take. A
// campaign reads a thousand files one after the other, and a fresh buffer
// for each would be taken from the system and touched anew every time. The
// bytes of a buffer are not cleared: only what is read into it is ever
// looked at.
class BufferPool {
 public:
  BufferPool(std::size_t size, std::size_t kept) : size_(size), kept_(kept) {}
  // A buffer that the caller is to fill whole (a file larger than it) has
  // its pages made in one call, once, rather than one fault at a time as
  // the reads write into them: on a virtual machine a fault can cost ten
  // microseconds, and the first file read ahead waited two milliseconds for
  // the faults of its two buffers.
  std::unique_ptr<char[]> take(bool fillsWhole = false) {
    std::unique_ptr<char[]> b;
    if (spare_.empty()) {
      b = std::make_unique_for_overwrite<char[]>(size_);
    } else {
      b = std::move(spare_.back());
      spare_.pop_back();
    }
    if (fillsWhole && std::find(made_.begin(), made_.end(), b.get()) == made_.end()) {
      detail::prefault(b.get(), size_);
      made_.push_back(b.get());
    }
    return b;
  }
  // Keeps up to kept buffers; frees the others.
  void give(std::unique_ptr<char[]> b) {
    if (!b) return;
    if (spare_.size() < kept_) {
      spare_.push_back(std::move(b));
    } else {
      std::erase(made_, b.get());
    }
  }

 private:
  std::size_t size_;
  std::size_t kept_;
  std::vector<std::unique_ptr<char[]>> spare_;
  std::vector<const char*> made_;  // buffers whose pages were made whole
};

class UnitTable {
 public:
  UnitTable() {
    // A write to a closed pipe must come back as EPIPE, not end the process.
    std::signal(SIGPIPE, SIG_IGN);
    setStandard(stdinLfn);
    setStandard(stdoutLfn);
  }
  ~UnitTable() {
    for (auto& [lfn, u] : units_) flush(u);
  }

  // Every way to a unit counts as a touch of the table (find, add, remove,
  // all): whoever gets a unit may change it, and a RecordCopier that has
  // counted no touch since it looked at its unit knows it is as it was.
  Unit* find(int lfn) {
    ++detail::unitsTouched;
    // A scan reads one unit and writes another, line by line: the last two
    // units found answer most look-ups without a search of the table.
    for (const Recent& r : recent_) {
      if (r.unit != nullptr && r.lfn == lfn) return r.unit;
    }
    auto it = units_.find(lfn);
    if (it == units_.end()) return nullptr;
    recent_[next_] = Recent{lfn, &it->second};
    next_ = 1 - next_;
    return &it->second;
  }
  Unit& add(int lfn) {
    ++detail::unitsTouched;
    forget();
    keepReadBuffer(lfn);
    units_.erase(lfn);
    return units_[lfn];
  }
  void remove(int lfn) {
    ++detail::unitsTouched;
    forget();
    keepReadBuffer(lfn);
    units_.erase(lfn);
    if (lfn == stdinLfn || lfn == stdoutLfn) setStandard(lfn);
  }
  std::map<int, Unit>& all() {
    ++detail::unitsTouched;
    return units_;
  }

  // A read buffer for a unit that starts to read, and one of wholeSize for
  // a file read whole, given back when no longer needed.
  std::unique_ptr<char[]> takeReadBuffer(bool fillsWhole = false) {
    return readBuffers_.take(fillsWhole);
  }
  void giveReadBuffer(std::unique_ptr<char[]> b) { readBuffers_.give(std::move(b)); }
  std::unique_ptr<char[]> takeWholeBuffer() { return wholeBuffers_.take(); }
  void giveWholeBuffer(std::unique_ptr<char[]> b) { wholeBuffers_.give(std::move(b)); }

  int flush(Unit& u);

  // Failures of units closed before anyone reported them.
  std::vector<UnitFailure>& closedFailures() { return closed_; }

 private:
  void keepReadBuffer(int lfn) {
    auto it = units_.find(lfn);
    if (it == units_.end()) return;
    Unit& u = it->second;
    if (u.rcap == wholeSize) {
      giveWholeBuffer(std::move(u.rbuf));
    } else {
      giveReadBuffer(std::move(u.rbuf));
    }
    giveWholeBuffer(std::move(u.soonBuf));
  }
  // A unit read ahead uses two read buffers; one buffer of wholeSize holds
  // the file being scanned while the next file is read into another.
  BufferPool readBuffers_{bufSize, 2};
  BufferPool wholeBuffers_{wholeSize, 1};

  void setStandard(int lfn) {
    Unit& u = units_[lfn];
    u.fd = lfn == stdinLfn ? 0 : 1;
    u.readable = lfn == stdinLfn;
    u.writable = lfn == stdoutLfn;
    u.standard = true;
    u.cutOnWrite = false;
  }

  void forget() { recent_ = {}; }

  struct Recent {
    int lfn = 0;
    Unit* unit = nullptr;
  };
  std::map<int, Unit> units_;
  std::vector<UnitFailure> closed_;
  std::array<Recent, 2> recent_{};
  int next_ = 0;
};

// Every record read or written asks for the table: inline, so that the
// question costs the look at the guard of the static and no call.
[[gnu::always_inline]] inline UnitTable& table() {
  static UnitTable t;
  return t;
}

// Whether a record written to the unit is appended at the end of its
// buffer and nothing else: the unit is open for writing, has nothing read
// to give back, no cut due and no failure, in the state that a write leaves
// it in.
inline bool appendsInPlace(const Unit& u) {
  return u.writable && u.firstErrno == 0 && u.rend == 0 && !u.atEnd && !u.ahead && !u.cutOnWrite &&
         u.sizeAtOpen < 0;
}

inline int fail(Unit& u, int err) {
  if (u.firstErrno == 0) u.firstErrno = err;
  return u.firstErrno;
}

// Whether the file open on fd, deleted at its close, is closed in the
// background (closeInBackground) after it was deleted: a large one.
bool closeAside(int fd);
void closeInBackground(int fd);

// At the close of a unit that the pace verdict weighs: the scan's time on
// its file, if the file was read to its end.
void notePace(const Unit& u);

// Ends the reading ahead of the unit: takes back a read that has not
// started, waits for one that has, and gives back its buffer.
void dropAhead(Unit& u);

// Ends the reading ahead of the unit as dropAhead does, and puts the file
// position back behind the bytes handed to the read buffer, as plain reads
// would have left it. Returns 0 or errno.
int stopAhead(Unit& u);

// Gives back the bytes read ahead, so that the file position is the position
// after the last record handed out.
int dropReadAhead(Unit& u);

// The next block of a unit read ahead, in place of its read buffer, which is
// used up (rend 0): its length, 0 at the end of the file, -1 with errno set.
ssize_t takeAhead(Unit& u);

// At the open of a file read-only: if it is the file of the list that the
// run was to open next, its read in the background, when the file is as the
// open has found it; the reads go on to the files after it.
void claimSoon(Unit& u, const struct stat& opened);

// The first read of a unit that claimed its file read whole: the buffer
// becomes the unit's read buffer as a read of the file would have filled
// it. Returns what readMore returns; -1 when the file position cannot be
// put behind it, and the plain reads then read the file again.
ssize_t takeSoon(Unit& u);

}  // namespace textrec::units
