// Reading the units of the table (textrec/unit.h) record by record: whole
// records, views into the read buffer, a source of lines for a scan of a
// whole file, and the files to be read in the background.
#pragma once

#include <algorithm>
#include <bit>
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "textrec/line.h"
#include "textrec/newlines.h"
#include "textrec/plainlines.h"
#include "textrec/values.h"

namespace textrec {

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
// records of the block before it are handed out (a block that the
// background has not started on when the records reach it is read right
// there instead: the background may be busy with other work). What the
// reads hand out does not change; anything else done with the unit (a
// write, a rewind, a close) first ends the reading ahead (a read not
// started is taken back, one in flight waited for) and puts the file
// position back behind the bytes handed out. Only for a regular file
// opened by name that has not been read or written yet; for any other unit
// nothing changes.
// Where the process may use only one processor, for a file of up to 1 MiB
// (readSoon reads those whole), or where the scan has got through the
// files read plainly so far in the run faster, per byte, than through the
// ones read ahead, nothing changes either (one file in a few is still read
// the other way, to measure again), unless always is set (for tests). The
// scan's time on a file is taken from this call to the close of the unit.
void readAhead(int lfn, bool always = false);

// The files that the run is to open for reading, in the order it opens
// them: the next ones are read whole in the background while the one before
// is scanned, and the first read of the unit that opens one of them
// read-only, as the next of the list, takes it over if it is unchanged
// since. What the reads hand out does not change. Only regular files of up
// to 1 MiB are read there (larger ones are read ahead as they are scanned),
// from the 17th file of the list on, only where a second processor may be
// used, not after the open of a file larger than that until a smaller one
// is opened, and only while the files read there save the scan more time
// than it spends handing them over and waiting for them (a run that read
// its files itself for a while measures again); always (for tests) reads
// from the first file on, on any machine, whatever the sizes.
// A file opened out of the list's order stops the reading on. A later call
// replaces the list.
void readSoon(std::vector<std::string> names, bool always = false);

namespace detail {
// Waits until the files that readSoon is reading have been read, so that a
// test can change them after it. Tests only.
void settleSoon();
// The files that readSoon has handed to the second thread in the run so
// far. Tests only.
std::size_t soonReadsSubmitted();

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
  // With raw, take sees each line as it stands before its line end: not cut
  // at len and with the CR of a CR LF, for a test that looks at none of the
  // columns past len and at none that could be a CR (out is as next leaves
  // it all the same).
  // The known lengths are those of most lines of the run, without their
  // line end (a LF): a line whose LF stands where one of them says, with
  // none before it, is told so without a search of its bytes for the first
  // LF; the search takes over at any other line.
  template <bool raw = false, std::size_t... known, class Take>
  Taken takeWhile(std::size_t len, Line& out, int max, Take&& take) {
    Taken t;
    if (cur_ == end_ || *fills_ != fillsSeen_ || base_ + *rpos_ != cur_) [[unlikely]]
      return t;
    const char* cur = cur_;
    const char* blk = blk_;
    std::uint64_t mask = mask_;
    bool stale = false;  // blk and mask no longer tell the line ends from cur on
    auto resync = [&] {
      blk = cur;
      mask = lineEndsAt(blk);
      stale = false;
    };
    while (t.lines < max) {
      const char* e = nullptr;
      if constexpr (sizeof...(known) > 0) {
        e = knownEnd<known...>(cur);
        if (e != nullptr) {
          stale = true;
        } else if (stale) {
          resync();
        }
      }
      if (e == nullptr) {
        while (mask == 0 && static_cast<std::size_t>(end_ - blk) > detail::newlineBlock) {
          blk += detail::newlineBlock;
          mask = lineEndsAt(blk);
        }
        if (mask == 0) break;
        e = blk + std::countr_zero(mask);
        mask &= mask - 1;
      }
      const auto chunk = static_cast<std::size_t>(e - cur);
      const char* start = cur;
      cur = e + 1;
      ++t.lines;
      const Line given(start, raw ? chunk : detail::visibleLen(start, chunk, len));
      if (!take(given)) {
        out = raw ? Line(start, detail::visibleLen(start, chunk, len)) : given;
        t.declined = true;
        break;
      }
    }
    if (stale) resync();
    cur_ = cur;
    blk_ = blk;
    mask_ = mask;
    *rpos_ = static_cast<std::size_t>(cur - base_);
    return t;
  }

  // Hands the unread bytes of the window, which start a line, to
  // pass(cur, end, max), which passes over whole lines of them by its own
  // means, at most max, and hands back a LinesPassed: where it stopped (a
  // line start) and the lines passed. next and takeWhile go on from there.
  // The lines passed.
  template <class Pass>
  int passLines(int max, Pass&& pass) {
    if (cur_ == end_ || *fills_ != fillsSeen_ || base_ + *rpos_ != cur_) [[unlikely]]
      return 0;
    const detail::LinesPassed run = pass(cur_, end_, max);
    if (run.lines == 0) return 0;
    cur_ = run.next;
    blk_ = cur_;
    mask_ = lineEndsAt(blk_);
    *rpos_ = static_cast<std::size_t>(cur_ - base_);
    return run.lines;
  }

  // Passes over the lines that lie complete in the window, at most max of
  // them, for as long as column col of each holds a blank or a digit (or
  // the line has fewer columns), many at a time (textrec/plainlines.h); it
  // may stop before such a line. The lines passed.
  template <std::size_t col>
  int passPlain(int max) {
    return passLines(max, [](const char* cur, const char* end, int most) {
      return detail::passPlainLines(cur, end, col, most);
    });
  }

  RecStatus next(std::size_t len, Line& out) {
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
        mask_ = lineEndsAt(blk_);
      }
    }
    return refill(len, out);
  }

 private:
  RecStatus refill(std::size_t len, Line& out);

  // The line ends in the block of the window that starts at blk.
  std::uint64_t lineEndsAt(const char* blk) const {
    return detail::newlineMask(
        blk, std::min(detail::newlineBlock, static_cast<std::size_t>(end_ - blk)));
  }

  // The line end of the line at cur where one of the known lengths puts
  // it, inside the window; null where none does.
  template <std::size_t... known>
  const char* knownEnd(const char* cur) const {
    const char* e = nullptr;
    const auto room = static_cast<std::size_t>(end_ - cur);
    ((e == nullptr && room > known && cur[known] == '\n' && detail::noLineFeed<known>(cur)
          ? (e = cur + known)
          : nullptr),
     ...);
    return e;
  }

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

}  // namespace textrec
