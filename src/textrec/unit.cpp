#include "textrec/unit.h"

#include <fcntl.h>
#include <limits.h>
#include <poll.h>
#include <sched.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <map>
#include <memory>

#include "textrec/fixtext.h"
#include "textrec/outfile.h"
#include "textrec/readahead.h"
#include "textrec/syscalls.h"

namespace textrec {

bool detail::readFaultsArmed = false;

namespace {

// Large enough that a file is read and written in few system calls, small
// enough that a unit never holds much: a line longer than this is read
// through the buffer, not into memory.
constexpr std::size_t bufSize = unitBufferSize;

// The first block of a file read ahead is read right away and small, so
// that its lines are being handed out while the next one is read; each
// block after it is twice as large as the one before, up to the buffer, so
// that the reads get ahead of the lines soon in a small file too.
constexpr std::size_t firstAheadBlock = 16 * 1024;
// The smallest file that is read ahead. A smaller one that the run names
// among the files it opens next (readSoon) is read whole in the background
// before it is opened, into a buffer of this size.
constexpr off_t minAheadSize = 1024 * 1024;
constexpr std::size_t wholeSize = minAheadSize;
// Files read whole before they are opened: up to three at a time, the one
// furthest ahead first, while the scan reads the next one itself when the
// second thread has not started on it. Reading is the slower part on a
// virtual machine (the thread reads a third slower than a lone reader):
// with one file at a time a scan of a thousand files waited a third of its
// time for a read that a slower file had held up, with two it still waited
// for the one in flight, with three the threads share the reading (the scan
// took one file in five) and it waits a tenth as long. And only once the
// run has opened 16 of them: the thread costs about a millisecond to start
// and to touch its buffers, which a campaign of a dozen files does not win
// back (it took a third longer), while one of a thousand files of 120 to
// 370 KiB took a third less.
constexpr std::size_t soonReads = 3;
constexpr std::size_t firstSoonFile = 16;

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
  // The whole file, read in the background before the open (readSoon)
  // while the file was as the open found it: the first read takes it over.
  std::unique_ptr<char[]> soonBuf;
  std::size_t soonGot = 0;

  std::string wbuf;

  int firstErrno = 0;     // the first failed write, flush or close; sticks
  bool reported = false;  // handed out by takeFailures()
};

struct ArmedFault {
  UnitFault fault;
  int seen = 0;
};

// The count of opens or reads at which a repeated fault strikes for the last time.
int lastStrike(const UnitFault& f) {
  return f.op == FaultOp::afterRead ? f.nth : f.nth + std::max(f.times, 1) - 1;
}

// Buffers of one size that units give back for the next ones to take. A
// campaign reads a thousand files one after the other, and a fresh buffer
// for each would be taken from the system and touched anew every time. The
// bytes of a buffer are not cleared: only what is read into it is ever
// looked at.
class BufferPool {
 public:
  BufferPool(std::size_t size, std::size_t kept) : size_(size), kept_(kept) {}
  std::unique_ptr<char[]> take() {
    if (spare_.empty()) return std::make_unique_for_overwrite<char[]>(size_);
    std::unique_ptr<char[]> b = std::move(spare_.back());
    spare_.pop_back();
    return b;
  }
  // Keeps up to kept buffers; frees the others.
  void give(std::unique_ptr<char[]> b) {
    if (b && spare_.size() < kept_) spare_.push_back(std::move(b));
  }

 private:
  std::size_t size_;
  std::size_t kept_;
  std::vector<std::unique_ptr<char[]>> spare_;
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
    for (auto& [lfn, u] : units_) flush(lfn, u);
  }

  Unit* find(int lfn) {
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
    forget();
    keepReadBuffer(lfn);
    units_.erase(lfn);
    return units_[lfn];
  }
  void remove(int lfn) {
    forget();
    keepReadBuffer(lfn);
    units_.erase(lfn);
    if (lfn == stdinLfn || lfn == stdoutLfn) setStandard(lfn);
  }
  std::map<int, Unit>& all() { return units_; }

  // A read buffer for a unit that starts to read, and one of wholeSize for
  // a file read whole, given back when no longer needed.
  std::unique_ptr<char[]> takeReadBuffer() { return readBuffers_.take(); }
  void giveReadBuffer(std::unique_ptr<char[]> b) { readBuffers_.give(std::move(b)); }
  std::unique_ptr<char[]> takeWholeBuffer() { return wholeBuffers_.take(); }
  void giveWholeBuffer(std::unique_ptr<char[]> b) { wholeBuffers_.give(std::move(b)); }

  int flush(int lfn, Unit& u);

  // The errno of an armed fault that strikes now, else 0.
  int fault(int lfn, FaultOp op) {
    if (faults_.empty()) return 0;
    for (auto it = faults_.begin(); it != faults_.end(); ++it) {
      if (it->fault.lfn != lfn || it->fault.op != op) continue;
      if (++it->seen < it->fault.nth) return 0;
      const int err = it->fault.err;
      faults_.erase(it);
      return err;
    }
    return 0;
  }
  // The errno of an open or read fault that strikes at this open or read,
  // else 0; every armed fault of the kind counts it. The actions of the
  // afterRead faults that strike are added to after.
  int strike(FaultOp op, int lfn, std::string_view name,
             std::vector<std::function<void()>>* after) {
    if (faults_.empty()) return 0;
    int err = 0;
    bool spent = false;
    for (ArmedFault& a : faults_) {
      const UnitFault& f = a.fault;
      const bool mine =
          op == FaultOp::open
              ? f.op == FaultOp::open && (f.lfn == 0 || f.lfn == lfn) && f.name == name
              : (f.op == FaultOp::read || f.op == FaultOp::afterRead) && f.lfn == lfn;
      if (!mine || ++a.seen < f.nth) continue;
      if (f.op == FaultOp::afterRead) {
        if (after && f.action) after->push_back(f.action);
      } else if (err == 0) {
        err = f.err;
      }
      spent = spent || a.seen >= lastStrike(f);
    }
    if (spent) {
      std::erase_if(faults_, [](const ArmedFault& a) {
        const FaultOp kind = a.fault.op;
        const bool repeated =
            kind == FaultOp::open || kind == FaultOp::read || kind == FaultOp::afterRead;
        return repeated && a.seen >= lastStrike(a.fault);
      });
      rearm();
    }
    return err;
  }
  void arm(const UnitFault& f) {
    faults_.push_back({f, 0});
    rearm();
  }
  void clear() {
    faults_.clear();
    rearm();
  }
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

  void rearm() {
    detail::readFaultsArmed = std::any_of(faults_.begin(), faults_.end(), [](const ArmedFault& a) {
      return a.fault.op == FaultOp::read || a.fault.op == FaultOp::afterRead;
    });
  }

  struct Recent {
    int lfn = 0;
    Unit* unit = nullptr;
  };
  std::map<int, Unit> units_;
  std::vector<ArmedFault> faults_;
  std::vector<UnitFailure> closed_;
  std::array<Recent, 2> recent_{};
  int next_ = 0;
};

UnitTable& table() {
  static UnitTable t;
  return t;
}

int UnitTable::flush(int lfn, Unit& u) {
  if (u.firstErrno != 0) {
    u.wbuf.clear();
    return u.firstErrno;
  }
  if (u.wbuf.empty()) return 0;
  int rc = fault(lfn, FaultOp::flush);
  if (rc == 0) rc = writeAll(u.fd, u.wbuf);
  // A failed write drops its data: keeping it would only fail again and grow.
  u.wbuf.clear();
  if (rc != 0) u.firstErrno = rc;
  return rc;
}

int fail(Unit& u, int err) {
  if (u.firstErrno == 0) u.firstErrno = err;
  return u.firstErrno;
}

// Ends the reading ahead of the unit: waits for a read still in flight and
// puts the file position back behind the bytes handed to the read buffer, as
// plain reads would have left it. Returns 0 or errno.
int stopAhead(Unit& u) {
  if (!u.ahead) return 0;
  u.ahead->job.wait();
  table().giveReadBuffer(std::move(u.ahead->next));
  u.ahead.reset();
  return ::lseek(u.fd, u.readPos, SEEK_SET) < 0 ? errno : 0;
}

// Gives back the bytes read ahead, so that the file position is the position
// after the last record handed out.
int dropReadAhead(Unit& u) {
  int rc = stopAhead(u);
  if (u.rend > u.rpos && !u.standard) {
    off_t back = static_cast<off_t>(u.rend - u.rpos);
    if (::lseek(u.fd, -back, SEEK_CUR) < 0) rc = errno;
  }
  u.rpos = u.rend = 0;
  u.atEnd = false;
  u.endSeen = false;
  ++u.fills;
  return rc;
}

// The next block of a unit read ahead, in place of its read buffer, which is
// used up (rend 0): its length, 0 at the end of the file, -1 with errno set.
ssize_t takeAhead(Unit& u) {
  Ahead& a = *u.ahead;
  if (!a.next) a.next = table().takeReadBuffer();
  std::size_t total = a.cut;
  if (!a.end) {
    std::size_t room = a.room;
    ssize_t k = 0;
    if (a.job.inFlight()) {
      k = a.job.wait();
    } else {
      // The first block: nothing to overlap with yet.
      room = std::min(firstAheadBlock, bufSize - a.cut);
      do {
        k = sys().read(u.fd, a.next.get() + a.cut, room);
      } while (k < 0 && errno == EINTR && stopSignal == 0);
    }
    if (k < 0) {
      // The plain reads take over from the last byte handed out, as if
      // the cut line had never been read.
      const int err = errno;
      stopAhead(u);
      errno = err;
      return -1;
    }
    a.pos += k;
    total += static_cast<std::size_t>(k);
    a.end = k == 0 || (static_cast<std::size_t>(k) < room && a.pos == u.sizeAtOpen);
  }
  if (total == 0) return 0;
  // Up to the last line end; the rest goes to the front of the next block.
  // A block without any (a line longer than a block) is handed out whole,
  // and the plain reads then take the rest of that line.
  std::size_t keep = total;
  if (!a.end) {
    if (const void* nl = ::memrchr(a.next.get(), '\n', total)) {
      keep = static_cast<std::size_t>(static_cast<const char*>(nl) - a.next.get()) + 1;
    }
  }
  a.cut = total - keep;
  std::memcpy(u.rbuf.get(), a.next.get() + keep, a.cut);
  std::swap(u.rbuf, a.next);
  u.rpos = 0;
  u.rend = keep;
  u.readPos += static_cast<off_t>(keep);
  if (!a.end) {
    a.room = std::min(std::max(2 * keep, firstAheadBlock), bufSize - a.cut);
    a.job.submit(u.fd, a.next.get() + a.cut, a.room);
  }
  return static_cast<ssize_t>(keep);
}

// The files that the run is to open for reading, in the order it opens
// them (readSoon), and the reads of the next ones in the background. Never
// destroyed: a read may still be in flight when the process ends.
struct SoonRead {
  detail::BackgroundWholeFile job;
  std::unique_ptr<char[]> buf;
  std::size_t index = 0;  // of the file in the list
  bool pending = false;   // submitted and not claimed or dropped yet
};

struct Soon {
  std::vector<std::string> names;
  std::size_t next = 0;       // the file the run is to open next
  std::size_t submitted = 0;  // files [0, submitted) were read or passed by
  bool always = false;
  std::array<SoonRead, soonReads> reads;
};

Soon& soon() {
  static Soon* s = new Soon;
  return *s;
}

// Hands the reads of the files after the next one opened that are not
// being read yet to the background, as far as reads are free.
void readOnSoon(Soon& s) {
  if (!s.always && s.next < firstSoonFile) return;
  s.submitted = std::max(s.submitted, s.next);
  for (SoonRead& r : s.reads) {
    if (s.submitted >= s.names.size()) return;
    if (r.pending) continue;
    if (!r.buf) r.buf = table().takeWholeBuffer();
    r.index = s.submitted++;
    r.job.submit(s.names[r.index], r.buf.get(), wholeSize);
    r.pending = true;
  }
}

// At the open of a file read-only: if it is the file of the list that the
// run was to open next, its read in the background, when the file is as the
// open has found it; the reads go on to the files after it.
void claimSoon(Unit& u, const struct stat& opened) {
  Soon& s = soon();
  if (s.next >= s.names.size() || s.names[s.next] != u.name) return;
  const std::size_t index = s.next++;
  for (SoonRead& r : s.reads) {
    if (!r.pending || r.index != index) continue;
    r.pending = false;
    // Not started yet: the reading is the slower part, and this thread
    // reads the file itself while the other reads the ones after it.
    if (r.job.cancel()) break;
    struct stat st;
    const ssize_t got = r.job.wait(&st);
    if (got >= 0 && detail::sameFileState(st, opened)) {
      u.soonBuf = std::move(r.buf);
      u.soonGot = static_cast<std::size_t>(got);
    }
    break;
  }
  readOnSoon(s);
}

// The first read of a unit that claimed its file read whole: the buffer
// becomes the unit's read buffer as a read of the file would have filled
// it. Returns what readMore returns; -1 when the file position cannot be
// put behind it, and the plain reads then read the file again.
ssize_t takeSoon(Unit& u) {
  std::unique_ptr<char[]> whole = std::move(u.soonBuf);
  const std::size_t got = u.soonGot;
  if (u.readPos != 0 || u.rend != 0 || u.ahead ||
      ::lseek(u.fd, static_cast<off_t>(got), SEEK_SET) < 0) {
    table().giveWholeBuffer(std::move(whole));
    return -1;
  }
  ++u.fills;
  table().giveReadBuffer(std::move(u.rbuf));
  u.rbuf = std::move(whole);
  u.rcap = wholeSize;
  u.rend = got;
  u.readPos = static_cast<off_t>(got);
  u.endSeen = true;
  return static_cast<ssize_t>(got);
}

// Reads more into the read buffer behind its rend; returns the number of
// bytes or -1 with errno set.
ssize_t readMore(Unit& u) {
  if (u.soonBuf) [[unlikely]] {
    if (const ssize_t k = takeSoon(u); k >= 0) return k;
  }
  if (!u.rbuf) u.rbuf = table().takeReadBuffer();
  ++u.fills;
  if (u.ahead) {
    if (u.rend == 0) return takeAhead(u);
    // The buffer still holds the start of a line longer than a block.
    if (const int rc = stopAhead(u)) {
      errno = rc;
      return -1;
    }
  }
  if (u.endSeen) return 0;
  // A pipe, FIFO or terminal may keep a read waiting for ever once a stop
  // is pending (the signal has come already): it is not read any more. A
  // regular file never waits, and the orderly end may still read one.
  if (stopSignal != 0 && !u.regular) {
    errno = EINTR;
    return -1;
  }
  for (;;) {
    const std::size_t room = u.rcap - u.rend;
    ssize_t k = sys().read(u.fd, u.rbuf.get() + u.rend, room);
    // A read that waits (a FIFO, a terminal) comes back when the run is
    // asked to stop, and the read fails: the run ends in order.
    if (k < 0 && errno == EINTR && stopSignal == 0) continue;
    if (k > 0) {
      u.rend += static_cast<std::size_t>(k);
      u.readPos += k;
      u.endSeen = static_cast<std::size_t>(k) < room && u.readPos == u.sizeAtOpen;
    }
    return k;
  }
}

std::size_t visible(const char* start, std::size_t chunk, std::size_t len) {
  return detail::visibleLen(start, chunk, len);
}

// The rest of a record longer than the read buffer: its first len bytes are
// kept in spill, the others are read through and dropped.
RecStatus readLongLine(Unit& u, std::size_t len, Line& out) {
  u.spill.assign(u.rbuf.get(), std::min(u.rend, len));
  std::size_t total = u.rend;
  char last = u.rbuf[u.rend - 1];
  for (;;) {
    // A line that never ends (the zero device, a FIFO fed without line
    // ends) is read for ever: between two buffers of it, a stop ends the read.
    if (stopSignal != 0) {
      errno = EINTR;
      return RecStatus::error;
    }
    u.rpos = u.rend = 0;
    const ssize_t k = readMore(u);
    if (k < 0) return RecStatus::error;
    if (k == 0) {
      u.atEnd = true;  // a last line without a line end
      break;
    }
    const char* start = u.rbuf.get();
    const char* nl = static_cast<const char*>(std::memchr(start, '\n', u.rend));
    const std::size_t chunk = nl ? static_cast<std::size_t>(nl - start) : u.rend;
    if (u.spill.size() < len) u.spill.append(start, std::min(chunk, len - u.spill.size()));
    if (chunk > 0) last = start[chunk - 1];
    total += chunk;
    if (nl) {
      u.rpos = chunk + 1;
      if (last == '\r' && total <= len) u.spill.pop_back();
      break;
    }
  }
  out = Line(u.spill.data(), u.spill.size());
  return RecStatus::ok;
}

// A record that does not end within the bytes read ahead: they move to the
// front of the buffer and more is read behind them.
RecStatus readLineSlow(Unit& u, std::size_t len, Line& out) {
  for (;;) {
    if (u.rpos > 0) {
      std::memmove(u.rbuf.get(), u.rbuf.get() + u.rpos, u.rend - u.rpos);
      u.rend -= u.rpos;
      u.rpos = 0;
    }
    if (u.rend == u.rcap) return readLongLine(u, len, out);
    const std::size_t scanned = u.rend;
    const ssize_t k = readMore(u);
    if (k < 0) return RecStatus::error;
    const char* start = u.rbuf.get();
    if (k == 0) {
      u.atEnd = true;
      if (u.rend == 0) return RecStatus::eof;
      // A last line without a line end keeps whatever it ends with.
      out = Line(start, std::min(u.rend, len));
      u.rpos = u.rend;
      return RecStatus::ok;
    }
    if (const void* nl = std::memchr(start + scanned, '\n', u.rend - scanned)) {
      const std::size_t chunk = static_cast<std::size_t>(static_cast<const char*>(nl) - start);
      out = Line(start, visible(start, chunk, len));
      u.rpos = chunk + 1;
      return RecStatus::ok;
    }
  }
}

void takeIdentity(Unit& u, const struct stat& st) {
  u.idKnown = true;
  u.dev = st.st_dev;
  u.ino = st.st_ino;
}

// A device, FIFO or socket named as an output: opened for writing as it is.
// A FIFO without a reader fails at once (ENXIO) instead of taking records
// that nobody reads or blocking the run; once open, writes wait for it.
int openSpecial(const std::string& path, const struct stat& st, Unit& u) {
  const int fd = sys().open(path.c_str(), O_WRONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC, 0);
  if (fd < 0) return errno;
  const int flags = ::fcntl(fd, F_GETFL);
  if (flags < 0 || ::fcntl(fd, F_SETFL, flags & ~O_NONBLOCK) != 0) {
    const int err = errno;
    sys().close(fd);
    return err;
  }
  u.fd = fd;
  u.writable = true;
  u.special = true;
  takeIdentity(u, st);
  return 0;
}

int openOutput(const std::string& name, const OpenRequest& req, Unit& u) {
  const std::string target = resolveLinks(name);
  struct stat st;
  const bool exists = ::stat(target.c_str(), &st) == 0;
  if (!exists && errno != ENOENT) return errno;
  if (exists && S_ISDIR(st.st_mode)) return EISDIR;
  u.name = name;
  if (exists && !S_ISREG(st.st_mode)) return openSpecial(target, st, u);

  if (req.output == OutputKind::log) {
    const int fd = sys().open(target.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0666);
    if (fd < 0) return errno;
    struct stat now;
    if (::fstat(fd, &now) != 0) {
      const int err = errno;
      sys().close(fd);
      return err;
    }
    u.fd = fd;
    u.readable = u.writable = true;
    u.regular = S_ISREG(now.st_mode);
    u.special = !u.regular;
    u.target = target;
    takeIdentity(u, now);
    return 0;
  }

  // The old file must be one that the run may rewrite, as an open of it for
  // reading and writing would have required.
  if (exists && ::faccessat(AT_FDCWD, target.c_str(), R_OK | W_OK, AT_EACCESS) != 0) return errno;
  const std::string temp = tempNameOf(target);
  int fd = -1;
  if (int rc = createTemp(temp, exists ? &st : nullptr, fd)) return rc;
  struct stat tst;
  if (::fstat(fd, &tst) != 0) {
    const int err = errno;
    sys().close(fd);
    sys().unlink(temp.c_str());
    return err;
  }
  u.fd = fd;
  u.readable = u.writable = true;
  u.regular = true;
  u.whole = true;
  u.target = target;
  u.temp = temp;
  takeIdentity(u, tst);
  return 0;
}

int openFile(int lfn, std::string_view name, const OpenRequest& req, Unit& u) {
  if (int err = table().strike(FaultOp::open, lfn, name, nullptr)) return err;
  if (req.output != OutputKind::none && !req.readOnly &&
      (req.status == OpenStatus::unknown || req.status == OpenStatus::newFile)) {
    return openOutput(std::string(name), req, u);
  }
  if (req.status == OpenStatus::scratch) {
    std::error_code ec;
    std::string tmpl = (std::filesystem::temp_directory_path(ec) / "ptscanXXXXXX").string();
    if (ec) tmpl = "/tmp/ptscanXXXXXX";
    int fd = ::mkstemp(tmpl.data());
    if (fd < 0) return errno;
    sys().unlink(tmpl.c_str());
    ::fcntl(fd, F_SETFD, FD_CLOEXEC);
    u.fd = fd;
    u.readable = u.writable = true;
    u.scratch = true;
    u.regular = true;
    return 0;
  }

  const std::string path(name);
  int create = 0;
  if (req.status == OpenStatus::unknown) create = O_CREAT;
  if (req.status == OpenStatus::newFile) create = O_CREAT | O_EXCL;

  int fd = -1;
  bool writable = false;
  if (!req.readOnly) {
    fd = sys().open(path.c_str(), O_RDWR | O_CLOEXEC | create, 0666);
    writable = fd >= 0;
    if (fd < 0 && (errno == EACCES || errno == EROFS) && req.status == OpenStatus::oldFile) {
      // A file we may only read is still opened, for reading. A file opened
      // to be written never is: its records would be lost without a trace.
      // The refusal is what is reported when that open fails too.
      const int refused = errno;
      fd = sys().open(path.c_str(), O_RDONLY | O_CLOEXEC, 0);
      if (fd < 0) errno = refused;
    }
  } else {
    fd = sys().open(path.c_str(), O_RDONLY | O_CLOEXEC | create, 0666);
  }
  if (fd < 0) return errno;

  struct stat st;
  int rc = ::fstat(fd, &st) != 0 ? errno : S_ISDIR(st.st_mode) ? EISDIR : 0;
  if (rc != 0) {
    sys().close(fd);
    return rc;
  }
  u.fd = fd;
  u.name = path;
  u.readable = true;
  u.writable = writable;
  u.regular = S_ISREG(st.st_mode);
  if (u.regular) u.sizeAtOpen = st.st_size;
  if (u.regular && req.readOnly) {
    u.watched = true;
    u.sizeWhenOpened = st.st_size;
    u.mtimeWhenOpened = st.st_mtim;
    claimSoon(u, st);
  }
  takeIdentity(u, st);
  return 0;
}

}  // namespace

int openUnit(int lfn, std::string_view name, const OpenRequest& req) {
  closeUnit(lfn);
  Unit fresh;
  int rc = openFile(lfn, trimmed(name), req, fresh);
  if (rc != 0) return rc;
  table().add(lfn) = std::move(fresh);
  return 0;
}

namespace {

WholeSink wholeSink = nullptr;

// Hands a closed whole output to the register; with none, it is rolled back.
void handOver(ClosedWhole closed) {
  if (wholeSink) {
    wholeSink(std::move(closed));
    return;
  }
  if (closed.fd >= 0) sys().close(closed.fd);
  if (!closed.temp.empty()) sys().unlink(closed.temp.c_str());
}

// The close of a whole output: its temporary file is handed over for the
// commit, or goes at once when the output failed or is to be deleted (then
// the deletion of its file is handed over).
int closeWhole(UnitTable& t, int lfn, Unit& u, bool deleteFile) {
  if (const int injected = t.fault(lfn, FaultOp::close)) fail(u, injected);
  if (u.firstErrno == 0 && !deleteFile) {
    handOver({lfn, u.name, u.target, u.temp, u.fd});
    t.remove(lfn);
    return 0;
  }
  sys().close(u.fd);
  sys().unlink(u.temp.c_str());
  int rc = u.firstErrno;
  if (deleteFile) {
    // A file deleted at its close leaves no failure behind.
    handOver({lfn, u.name, u.target, std::string(), -1});
    rc = 0;
  } else if (!u.reported) {
    t.closedFailures().push_back({lfn, u.name, u.firstErrno});
  }
  t.remove(lfn);
  return rc;
}

}  // namespace

int closeUnit(int lfn, bool deleteFile) {
  UnitTable& t = table();
  Unit* u = t.find(lfn);
  if (!u) return 0;
  int rc = t.flush(lfn, *u);
  if (u->standard) return rc;
  if (u->ahead) {
    u->ahead->job.wait();
    t.giveReadBuffer(std::move(u->ahead->next));
    u->ahead.reset();
  }
  if (u->whole) return closeWhole(t, lfn, *u, deleteFile);
  const int injected = t.fault(lfn, FaultOp::close);
  if (sys().close(u->fd) != 0) fail(*u, errno);
  if (injected != 0) fail(*u, injected);
  rc = u->firstErrno;
  // A file deleted at its close leaves no failure behind; one that stays
  // keeps its failure until it is reported.
  bool gone = false;
  if (deleteFile && u->special) {
    // A device, FIFO or socket named as an output is never deleted.
  } else if (deleteFile) {
    // An output deletes the file its name stands for, not the link to it.
    const std::string& path = u->target.empty() ? u->name : u->target;
    gone = path.empty() || sys().unlink(path.c_str()) == 0;
    rc = gone ? 0 : errno;
  }
  if (u->firstErrno != 0 && !u->reported && !gone) {
    t.closedFailures().push_back({lfn, u->name, u->firstErrno});
  }
  t.remove(lfn);
  return rc;
}

int rewindUnit(int lfn) {
  Unit* u = table().find(lfn);
  if (!u) return EBADF;
  int rc = table().flush(lfn, *u);
  if (const int ahead = stopAhead(*u); rc == 0) rc = ahead;
  u->rpos = u->rend = 0;
  u->atEnd = false;
  u->readPos = 0;
  u->endSeen = false;
  ++u->fills;
  if (::lseek(u->fd, 0, SEEK_SET) < 0 && rc == 0) rc = errno;
  if (!u->standard) u->cutOnWrite = true;
  return rc;
}

bool unitOpen(int lfn) {
  return table().find(lfn) != nullptr;
}

std::string unitName(int lfn) {
  Unit* u = table().find(lfn);
  return u ? u->name : std::string();
}

namespace {

// The unit on which the file of this identity is open, -1 when none.
int unitHolding(dev_t dev, ino_t ino) {
  for (auto& [lfn, u] : table().all()) {
    if (!u.idKnown) {
      struct stat ust;
      if (::fstat(u.fd, &ust) != 0) continue;
      u.dev = ust.st_dev;
      u.ino = ust.st_ino;
      // Standard input and output keep theirs too: the program never
      // redirects them while it runs, and a campaign asks about a thousand
      // names.
      u.idKnown = true;
    }
    if (u.dev == dev && u.ino == ino) return lfn;
  }
  return -1;
}

}  // namespace

int inquireName(std::string_view name, NameInquiry& out) {
  out = NameInquiry{};
  const std::string path(trimmed(name));
  struct stat st;
  if (::stat(path.c_str(), &st) != 0) {
    if (errno == ENOENT || errno == ENOTDIR) return 0;
    return errno;
  }
  out.exists = true;
  out.lfn = unitHolding(st.st_dev, st.st_ino);
  out.open = out.lfn >= 0;
  return 0;
}

int openUnitTakingOver(int lfn, std::string_view name, const OpenRequest& req) {
  if (req.status == OpenStatus::scratch) return EINVAL;
  Unit fresh;
  if (int rc = openFile(lfn, trimmed(name), req, fresh)) return rc;
  // An existing file keeps its identity from the inquiry to the open, and a
  // created one had none to be found by: the identity of the open file tells
  // what an inquiry before the open would have told.
  if (const int holder = unitHolding(fresh.dev, fresh.ino); holder >= 0) closeUnit(holder);
  closeUnit(lfn);
  table().add(lfn) = std::move(fresh);
  return 0;
}

namespace {

RecStatus readLineOf(int lfn, std::size_t len, Line& line) {
  Unit* u = table().find(lfn);
  if (!u || !u->readable) return RecStatus::error;
  if (!u->wbuf.empty() && table().flush(lfn, *u) != 0) return RecStatus::error;
  u->cutOnWrite = !u->standard;

  if (u->atEnd) {
    line = Line();
    return RecStatus::eof;
  }

  // The common case: the whole line is in the buffer already.
  if (u->rpos < u->rend) {
    const char* start = u->rbuf.get() + u->rpos;
    const std::size_t avail = u->rend - u->rpos;
    if (const void* nl = std::memchr(start, '\n', avail)) {
      const std::size_t chunk = static_cast<std::size_t>(static_cast<const char*>(nl) - start);
      line = Line(start, visible(start, chunk, len));
      u->rpos += chunk + 1;
      return RecStatus::ok;
    }
  }
  return readLineSlow(*u, len, line);
}

// A read while read faults are armed: counted, failed when a fault strikes,
// followed by the actions that wait for it.
RecStatus readLineCounted(int lfn, std::size_t len, Line& line) {
  std::vector<std::function<void()>> after;
  const int err = table().strike(FaultOp::read, lfn, {}, &after);
  RecStatus st = RecStatus::error;
  if (err == 0) {
    st = readLineOf(lfn, len, line);
  } else {
    line = Line();
  }
  for (const auto& action : after) action();
  if (err != 0) errno = err;
  return st;
}

}  // namespace

RecStatus readLine(int lfn, std::size_t len, Line& line) {
  if (detail::readFaultsArmed) [[unlikely]]
    return readLineCounted(lfn, len, line);
  return readLineOf(lfn, len, line);
}

RecStatus LineSource::refill(std::size_t len, Line& out) {
  const RecStatus st = readLine(lfn_, len, out);
  Unit* u = table().find(lfn_);
  if (st == RecStatus::ok && u && u->rbuf && !u->atEnd) {
    base_ = u->rbuf.get();
    cur_ = base_ + u->rpos;
    end_ = base_ + u->rend;
    rpos_ = &u->rpos;
    fills_ = &u->fills;
    fillsSeen_ = u->fills;
    blk_ = cur_;
    mask_ = detail::newlineMask(blk_, std::min(detail::newlineBlock, u->rend - u->rpos));
  } else {
    base_ = cur_ = end_ = blk_ = nullptr;
    mask_ = 0;
  }
  return st;
}

namespace {

// Reading ahead overlaps the reads with the work on the lines only where a
// second processor can take them; on one, it would only add the hand-overs.
bool secondProcessor() {
  static const bool two = [] {
    cpu_set_t set;
    CPU_ZERO(&set);
    return ::sched_getaffinity(0, sizeof set, &set) == 0 && CPU_COUNT(&set) > 1;
  }();
  return two;
}

}  // namespace

void readAhead(int lfn, bool always) {
  if (!always && !secondProcessor()) return;
  Unit* u = table().find(lfn);
  if (!u || u->ahead || !u->readable || u->standard || !u->regular || u->scratch) return;
  // From the start of the file only, before anything was read or written.
  if (u->readPos != 0 || u->rend != 0 || u->atEnd || !u->wbuf.empty() || u->sizeAtOpen < 0 ||
      u->rcap != bufSize || u->soonBuf) {
    return;
  }
  // Each hand-over between the threads costs some microseconds, more on a
  // busy machine: a campaign of a thousand files of a few hundred KiB was
  // measured slower read ahead than read plainly, one of thirty files of
  // 1.6 MiB no slower.
  if (!always && u->sizeAtOpen < minAheadSize) return;
  u->ahead = std::make_unique<Ahead>();
}

void readSoon(std::vector<std::string> names, bool always) {
  if (!always && !secondProcessor()) return;
  Soon& s = soon();
  for (SoonRead& r : s.reads) {
    if (!r.pending) continue;
    struct stat ignored;
    r.job.wait(&ignored);
    r.pending = false;
  }
  s.names = std::move(names);
  for (std::string& n : s.names) n = std::string(trimmed(n));
  s.next = 0;
  s.submitted = 0;
  s.always = always;
  readOnSoon(s);
}

void detail::settleSoon() {
  // Each job's answer stays for the open that claims it.
  for (SoonRead& r : soon().reads) {
    struct stat st;
    if (r.pending) r.job.wait(&st);
  }
}

RecStatus readRecord(int lfn, std::string& line, std::size_t len) {
  Line l;
  const RecStatus st = readLine(lfn, len, l);
  if (st != RecStatus::ok) {
    line.clear();
    return st;
  }
  line.resize(len);
  std::memcpy(line.data(), l.p, l.n);
  std::memset(line.data() + l.n, ' ', len - l.n);
  return RecStatus::ok;
}

namespace detail {
int tapLfn = -1;
const int* tapLfnAt = nullptr;
int tapPaused = 0;
namespace {
RecordTap theTap = nullptr;
}  // namespace
void callTap(std::string_view rec) {
  if (theTap) theTap(rec);
}
}  // namespace detail

void setRecordTap(int lfn, RecordTap tap) {
  detail::theTap = tap;
  detail::tapLfn = tap ? lfn : -1;
  detail::tapLfnAt = nullptr;
}

void setRecordTapAt(const int* lfn, RecordTap tap) {
  detail::theTap = lfn ? tap : nullptr;
  detail::tapLfn = -1;
  detail::tapLfnAt = tap ? lfn : nullptr;
}

namespace {

int writeTo(UnitTable& t, int lfn, Unit* u, std::string_view rec) {
  if (!u || !u->writable) return EBADF;
  if (u->firstErrno != 0) return u->firstErrno;
  if (int rc = t.fault(lfn, FaultOp::write)) return fail(*u, rc);
  if (u->rend > 0 || u->atEnd || u->ahead) {
    if (int rc = dropReadAhead(*u)) return fail(*u, rc);
  }
  u->sizeAtOpen = -1;
  if (u->cutOnWrite && !u->regular) u->cutOnWrite = false;
  if (u->cutOnWrite) {
    u->cutOnWrite = false;
    off_t pos = ::lseek(u->fd, 0, SEEK_CUR);
    if (pos < 0 || ::ftruncate(u->fd, pos) != 0) return fail(*u, errno);
  }
  if (u->wbuf.size() + rec.size() + 1 > bufSize) {
    if (int rc = t.flush(lfn, *u)) return rc;
    if (rec.size() + 1 > bufSize) {
      // A record larger than the buffer goes straight to the file.
      int rc = writeAll(u->fd, rec);
      if (rc == 0) rc = writeAll(u->fd, "\n");
      return rc == 0 ? 0 : fail(*u, rc);
    }
  }
  if (u->wbuf.capacity() < bufSize) u->wbuf.reserve(bufSize);
  u->wbuf.append(rec);
  u->wbuf.push_back('\n');
  return 0;
}

}  // namespace

int writeRecord(int lfn, std::string_view rec) {
  UnitTable& t = table();
  return writeTo(t, lfn, t.find(lfn), rec);
}

int writeRecordOrConsole(int lfn, std::string_view rec) {
  UnitTable& t = table();
  Unit* u = t.find(lfn);
  if (!u) {
    lfn = stdoutLfn;
    u = t.find(lfn);
  }
  writeTo(t, lfn, u, rec);
  return lfn;
}

std::vector<int> openUnits() {
  std::vector<int> lfns;
  for (auto& [lfn, u] : table().all()) lfns.push_back(lfn);
  return lfns;
}

int recordUnit(int lfn) {
  return table().find(lfn) ? lfn : stdoutLfn;
}

void flushAllUnits() {
  for (auto& [lfn, u] : table().all()) table().flush(lfn, u);
}

int unitError(int lfn) {
  Unit* u = table().find(lfn);
  return u ? u->firstErrno : 0;
}

int flushUnit(int lfn) {
  Unit* u = table().find(lfn);
  return u ? table().flush(lfn, *u) : 0;
}

std::vector<UnitFailure> takeFailures(int onlyLfn) {
  UnitTable& t = table();
  if (onlyLfn == 0) flushAllUnits();
  auto mine = [&](int lfn) { return onlyLfn == 0 || lfn == onlyLfn; };
  std::vector<UnitFailure> out;
  std::erase_if(t.closedFailures(), [&](const UnitFailure& f) {
    if (!mine(f.lfn)) return false;
    out.push_back(f);
    return true;
  });
  for (auto& [lfn, u] : t.all()) {
    if (u.firstErrno == 0 || u.reported || !mine(lfn)) continue;
    u.reported = true;
    out.push_back({lfn, u.name, u.firstErrno});
  }
  std::stable_sort(out.begin(), out.end(),
                   [](const UnitFailure& a, const UnitFailure& b) { return a.lfn < b.lfn; });
  return out;
}

bool anyUnitFailed() {
  for (auto& [lfn, u] : table().all()) {
    if (u.firstErrno != 0) return true;
  }
  return false;
}

void setWholeSink(WholeSink sink) {
  wholeSink = sink;
}

std::vector<int> openWholeOutputs() {
  std::vector<int> lfns;
  for (auto& [lfn, u] : table().all()) {
    if (u.whole) lfns.push_back(lfn);
  }
  return lfns;
}

void dropWholeOutput(int lfn) {
  UnitTable& t = table();
  Unit* u = t.find(lfn);
  if (!u || !u->whole) return;
  sys().close(u->fd);
  sys().unlink(u->temp.c_str());
  t.remove(lfn);
}

bool inputChanged(int lfn) {
  Unit* u = table().find(lfn);
  if (!u || !u->watched) return false;
  // One look at the name tells both: whether it still names the file that
  // was opened (a rename over it puts another file in its place), and then
  // that file's size and time now. A thousand inputs are asked.
  struct stat named;
  return ::stat(u->name.c_str(), &named) != 0 || named.st_dev != u->dev || named.st_ino != u->ino ||
         named.st_size != u->sizeWhenOpened || named.st_mtim.tv_sec != u->mtimeWhenOpened.tv_sec ||
         named.st_mtim.tv_nsec != u->mtimeWhenOpened.tv_nsec;
}

namespace detail {
int messageLfn = 0;
}  // namespace detail

void flushMessage(int lfn) {
  if (lfn == detail::messageLfn && lfn != 0) flushUnit(lfn);
}

volatile std::sig_atomic_t stopSignal = 0;

void injectFault(const UnitFault& fault) {
  table().arm(fault);
}

void clearFaults() {
  UnitTable& t = table();
  t.clear();
  t.closedFailures().clear();
  // The console and standard input are never closed: their failures would
  // outlive the test that made them.
  for (int lfn : {stdinLfn, stdoutLfn}) {
    if (Unit* u = t.find(lfn)) {
      u->firstErrno = 0;
      u->reported = false;
    }
  }
}

}  // namespace textrec
