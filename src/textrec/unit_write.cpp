// The writing of records to the units: each record into the unit's buffer,
// the file cut where a sequential write begins, and the watcher of records.
#include "textrec/unit_write.h"

#include <sys/types.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <string>
#include <string_view>

#include "textrec/record_copier.h"
#include "textrec/syscalls.h"
#include "textrec/unit.h"
#include "textrec/unit_state.h"

namespace textrec {

using namespace units;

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

int writeTo(UnitTable& t, Unit* u, std::string_view rec) {
  if (!u || !u->writable) return EBADF;
  if (u->firstErrno != 0) return u->firstErrno;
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
    if (int rc = t.flush(*u)) return rc;
    if (rec.size() + 1 > bufSize) {
      // A record larger than the buffer goes straight to the file.
      int rc = writeAll(u->fd, rec);
      if (rc == 0) rc = writeAll(u->fd, "\n");
      return rc == 0 ? 0 : fail(*u, rc);
    }
  }
  char* end = u->wbuf.end();
  if (!rec.empty()) std::memcpy(end, rec.data(), rec.size());
  end[rec.size()] = '\n';
  u->wbuf.grow(rec.size() + 1);
  return 0;
}

}  // namespace

int writeRecord(int lfn, std::string_view rec) {
  UnitTable& t = table();
  return writeTo(t, t.find(lfn), rec);
}

int writeRecordOrConsole(int lfn, std::string_view rec) {
  UnitTable& t = table();
  Unit* u = t.find(lfn);
  if (!u) {
    lfn = stdoutLfn;
    u = t.find(lfn);
  }
  writeTo(t, u, rec);
  return lfn;
}

namespace {

// A record that copyRecord cannot append where it stands: padded here, and
// written as the layout writes it.
[[gnu::noinline]] void copyRecordPlainly(int lfn, std::string_view text, std::size_t len) {
  static std::string padded;
  padded.assign(text);
  padded.resize(len, ' ');
  tapRecord(lfn, padded);
  flushMessage(writeRecordOrConsole(lfn, padded));
}

}  // namespace

void copyRecord(int lfn, std::string_view text, std::size_t width) {
  const std::size_t len = std::max(text.size(), width);
  Unit* u = table().find(lfn);
  const int tapped = detail::tapLfnAt != nullptr ? *detail::tapLfnAt : detail::tapLfn;
  // Room in the buffer, nobody watching and no flush due.
  if (u && len < u->wbuf.room() && appendsInPlace(*u) &&
      (lfn != tapped || detail::tapPaused != 0) && lfn != detail::messageLfn) [[likely]] {
    char* end = u->wbuf.end();
    if (!text.empty()) std::memcpy(end, text.data(), text.size());
    if (len > text.size()) std::memset(end + text.size(), ' ', len - text.size());
    end[len] = '\n';
    u->wbuf.grow(len + 1);
    return;
  }
  copyRecordPlainly(lfn, text, len);
}

void detail::CopierBase::copySlowly(std::string_view text, std::size_t width) {
  {
    const TapPause notOurs;
    copyRecord(lfn_, text, width);
  }
  armedAt_ = notArmed;
  Unit* u = table().find(lfn_);
  if (u == nullptr || !appendsInPlace(*u)) return;
  spot_ = u->wbuf.spot();
  armedAt_ = detail::unitsTouched;
}

int recordUnit(int lfn) {
  return table().find(lfn) ? lfn : stdoutLfn;
}

namespace detail {
int messageLfn = 0;
std::uint64_t unitsTouched = 0;
}  // namespace detail

void flushMessage(int lfn) {
  if (lfn == detail::messageLfn && lfn != 0) flushUnit(lfn);
}

}  // namespace textrec
