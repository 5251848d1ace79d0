// The reading of records from the units: the line in the read buffer, the
// reads that fill it, lines longer than it, and the lines of a LineSource
// that are not split off in its header.
#include "textrec/unit_read.h"

#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "textrec/syscalls.h"
#include "textrec/unit.h"
#include "textrec/unit_state.h"

namespace textrec {

namespace units {

namespace {

// Reads more into the read buffer behind its rend; returns the number of
// bytes or -1 with errno set.
ssize_t readMore(Unit& u) {
  if (u.soonBuf) [[unlikely]] {
    if (const ssize_t k = takeSoon(u); k >= 0) return k;
  }
  if (!u.rbuf)
    u.rbuf = table().takeReadBuffer(u.regular && u.sizeAtOpen >= static_cast<off_t>(bufSize));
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

}  // namespace

}  // namespace units

using namespace units;

namespace {

RecStatus readLineOf(int lfn, std::size_t len, Line& line) {
  Unit* u = table().find(lfn);
  if (!u || !u->readable) return RecStatus::error;
  if (!u->wbuf.empty() && table().flush(*u) != 0) return RecStatus::error;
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

}  // namespace

RecStatus readLine(int lfn, std::size_t len, Line& line) {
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
    mask_ = lineEndsAt(blk_);
  } else {
    base_ = cur_ = end_ = blk_ = nullptr;
    mask_ = 0;
  }
  return st;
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

}  // namespace textrec
