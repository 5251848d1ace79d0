// Which units and files are read in the background, and how what was read
// there becomes a unit's read buffer: the blocks of a unit read ahead
// (readAhead) and the files read whole before they are opened (readSoon);
// and which deleted files are closed there. The thread that reads is in
// readahead.cpp.
#include <fcntl.h>
#include <sched.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <chrono>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "textrec/ahead_verdict.h"
#include "textrec/fixtext.h"
#include "textrec/pace_verdict.h"
#include "textrec/readahead.h"
#include "textrec/syscalls.h"
#include "textrec/unit.h"
#include "textrec/unit_read.h"
#include "textrec/unit_state.h"

namespace textrec {

namespace units {

namespace {

// The first block of a file read ahead is read right away and small, so
// that its lines are being handed out while the next one is read; each
// block after it is twice as large as the one before, up to the buffer, so
// that the reads get ahead of the lines soon in a small file too.
constexpr std::size_t firstAheadBlock = 16 * 1024;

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

// The files that the run is to open for reading, in the order it opens
// them (readSoon), and the reads of the next ones in the background. Never
// destroyed: a read may still be in flight when the process ends.
struct SoonRead {
  detail::BackgroundWholeFile job;
  std::unique_ptr<char[]> buf;
  std::size_t index = 0;      // of the file in the list
  bool pending = false;       // submitted and not claimed or dropped yet
  std::int64_t submitNs = 0;  // the time its submit took the scan
};

struct Soon {
  std::vector<std::string> names;
  std::size_t next = 0;       // the file the run is to open next
  std::size_t submitted = 0;  // files [0, submitted) were read or passed by
  bool always = false;
  // The file opened last was larger than a whole read takes.
  bool large = false;
  std::size_t submittedInAll = 0;  // for tests
  std::array<SoonRead, soonReads> reads;
};

Soon& soon() {
  static Soon* s = new Soon;
  return *s;
}

// What reading ahead, and reading the next files whole, have brought in
// this run so far.
detail::PaceVerdict& paceVerdict() {
  static detail::PaceVerdict v;
  return v;
}
detail::AheadVerdict& soonVerdict() {
  static detail::AheadVerdict v;
  return v;
}

std::int64_t nowNs() {
  return std::chrono::duration_cast<std::chrono::nanoseconds>(
             std::chrono::steady_clock::now().time_since_epoch())
      .count();
}

// Hands the reads of the files after the next one opened that are not
// being read yet to the background, as far as reads are free.
void readOnSoon(Soon& s) {
  if (!s.always && s.next < firstSoonFile) return;
  // A campaign's files are much alike in size: after one too large to be
  // read whole (it is read ahead block by block), the next are most likely
  // too large as well, and the second thread would only look at each and
  // give it back, for a hand-over and the thread's look for its next job
  // (a campaign of sixty files of 1 to 1.4 MiB spent a fifth more processor
  // time so). The reads wait for a file that a whole read takes.
  if (!s.always && s.large) return;
  // Only while the files read there have saved the scan more time than it
  // spent handing them over and waiting for them.
  if (!s.always && !soonVerdict().readNextAhead()) return;
  s.submitted = std::max(s.submitted, s.next);
  for (SoonRead& r : s.reads) {
    if (s.submitted >= s.names.size()) return;
    if (r.pending) continue;
    if (!r.buf) r.buf = table().takeWholeBuffer();
    r.index = s.submitted++;
    const std::int64_t start = nowNs();
    r.job.submit(s.names[r.index], r.buf.get(), wholeSize);
    r.submitNs = nowNs() - start;
    r.pending = true;
    ++s.submittedInAll;
  }
}

}  // namespace

void notePace(const Unit& u) {
  if (u.paceStartNs == 0 || !u.atEnd) return;
  paceVerdict().note(u.paceAhead, nowNs() - u.paceStartNs, static_cast<std::int64_t>(u.readPos));
}

void dropAhead(Unit& u) {
  if (!u.ahead) return;
  // A read that the background has not started on is taken back: the
  // background may be busy with other work for a while.
  if (!u.ahead->job.cancel()) u.ahead->job.wait();
  table().giveReadBuffer(std::move(u.ahead->next));
  u.ahead.reset();
}

int stopAhead(Unit& u) {
  // Read some other way than from the start to the end, the file does not
  // tell the pace of either way.
  u.paceStartNs = 0;
  if (!u.ahead) return 0;
  dropAhead(u);
  return ::lseek(u.fd, u.readPos, SEEK_SET) < 0 ? errno : 0;
}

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

ssize_t takeAhead(Unit& u) {
  Ahead& a = *u.ahead;
  // Only files larger than a whole read are read ahead: the buffer is filled.
  if (!a.next) a.next = table().takeReadBuffer(true);
  std::size_t total = a.cut;
  if (!a.end) {
    std::size_t room = a.room;
    ssize_t k = 0;
    const bool submitted = a.job.inFlight();
    if (submitted && !a.job.cancel()) {
      k = a.job.wait();
    } else {
      // Not started yet: the background is busy with other work (the close
      // of a large deleted file takes it for up to 20 ms at the start of a
      // run), and the scan reads the block itself rather than wait for it.
      // The first block has nothing to overlap with yet.
      if (!submitted) room = std::min(firstAheadBlock, bufSize - a.cut);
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

void claimSoon(Unit& u, const struct stat& opened) {
  Soon& s = soon();
  if (s.next >= s.names.size() || s.names[s.next] != u.name) return;
  const std::size_t index = s.next++;
  s.large = opened.st_size > static_cast<off_t>(wholeSize);
  for (SoonRead& r : s.reads) {
    if (!r.pending || r.index != index) continue;
    r.pending = false;
    // Not started yet: the reading is the slower part, and this thread
    // reads the file itself while the other reads the ones after it.
    if (r.job.cancel()) {
      soonVerdict().note(0, r.submitNs);
      break;
    }
    struct stat st;
    const std::int64_t start = nowNs();
    const ssize_t got = r.job.wait(&st);
    soonVerdict().note(r.job.workNs(), r.submitNs + (nowNs() - start));
    if (got >= 0 && detail::sameFileState(st, opened)) {
      u.soonBuf = std::move(r.buf);
      u.soonGot = static_cast<std::size_t>(got);
    }
    break;
  }
  readOnSoon(s);
}

// Below this size the start of the background thread, if it has not
// started yet, and the hand-over cost more than the pages take to go
// (about 0.2 ms a MiB).
constexpr off_t closeAsideFrom = 8 * 1024 * 1024;

// On one processor too: the close mostly waits for the disk, when the
// file's pages are still being written out (the output of the run just
// before), and the scan goes on meanwhile. A program output of 25 MB so
// took 20 ms of a 60 ms run pinned to one processor.
bool closeAside(int fd) {
  struct stat st;
  return ::fstat(fd, &st) == 0 && S_ISREG(st.st_mode) && st.st_size >= closeAsideFrom;
}

void closeInBackground(int fd) {
  // Never destroyed: the close may still be in flight when the process ends.
  static auto* job = new detail::BackgroundClose;
  job->submit(fd);
}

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

}  // namespace units

using namespace units;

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
  if (!always) {
    // A file that a whole read takes is the whole-file reads' (readSoon),
    // which are judged on their own: block by block, it would cost more
    // hand-overs for the same bytes (a campaign of a thousand files of a
    // few hundred KiB ran slower so).
    if (u->sizeAtOpen <= static_cast<off_t>(wholeSize)) return;
    // Whether the hand-overs cost the scan more than its own reads would:
    // the pace of the scan on the files read either way so far decides.
    const bool ahead = paceVerdict().readNextAhead();
    u->paceStartNs = nowNs();
    u->paceAhead = ahead;
    if (!ahead) return;
  }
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
  s.large = false;
  readOnSoon(s);
}

std::size_t detail::soonReadsSubmitted() {
  return soon().submittedInAll;
}

void detail::settleSoon() {
  // Each job's answer stays for the open that claims it.
  for (SoonRead& r : soon().reads) {
    struct stat st;
    if (r.pending) r.job.wait(&st);
  }
}

}  // namespace textrec
