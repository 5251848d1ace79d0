// The table of units: opening, finding, closing and flushing them, what is
// asked about them, and their failures. Reading is in unit_read.cpp and
// unit_ahead.cpp, writing in unit_write.cpp.
#include "textrec/unit.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "textrec/fixtext.h"
#include "textrec/outfile.h"
#include "textrec/syscalls.h"
#include "textrec/unit_state.h"

namespace textrec {

namespace units {

int UnitTable::flush(Unit& u) {
  if (u.firstErrno != 0) {
    u.wbuf.clear();
    return u.firstErrno;
  }
  if (u.wbuf.empty()) return 0;
  const int rc = writeAll(u.fd, u.wbuf.view());
  // A failed write drops its data: keeping it would only fail again and grow.
  u.wbuf.clear();
  if (rc != 0) u.firstErrno = rc;
  return rc;
}

}  // namespace units

using namespace units;

namespace {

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

int openFile(std::string_view name, const OpenRequest& req, Unit& u) {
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
  int rc = openFile(trimmed(name), req, fresh);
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
  int rc = t.flush(*u);
  if (u->standard) return rc;
  notePace(*u);
  dropAhead(*u);
  if (u->whole) return closeWhole(t, lfn, *u, deleteFile);
  // A device, FIFO or socket named as an output is never deleted.
  const bool deleting = deleteFile && !u->special;
  // A file deleted at its close leaves no failure behind; one that stays
  // keeps its failure until it is reported.
  bool gone = false;
  int unlinkErr = 0;
  auto unlinkIt = [&] {
    // An output deletes the file its name stands for, not the link to it.
    const std::string& path = u->target.empty() ? u->name : u->target;
    gone = path.empty() || sys().unlink(path.c_str()) == 0;
    unlinkErr = gone ? 0 : errno;
  };
  // Deleted while still open, a large file gives its pages back to the
  // system at the last close, which the background takes: a program output
  // of 25 MB left by the run before took 5 ms to go, and up to 20 ms while
  // its pages were still being written out.
  const bool aside = deleting && closeAside(u->fd);
  if (aside) unlinkIt();
  if (aside && gone) {
    closeInBackground(u->fd);
  } else if (sys().close(u->fd) != 0) {
    fail(*u, errno);
  }
  rc = u->firstErrno;
  if (deleting) {
    if (!aside) unlinkIt();
    rc = unlinkErr;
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
  int rc = table().flush(*u);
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
  if (int rc = openFile(trimmed(name), req, fresh)) return rc;
  // An existing file keeps its identity from the inquiry to the open, and a
  // created one had none to be found by: the identity of the open file tells
  // what an inquiry before the open would have told.
  if (const int holder = unitHolding(fresh.dev, fresh.ino); holder >= 0) closeUnit(holder);
  closeUnit(lfn);
  table().add(lfn) = std::move(fresh);
  return 0;
}

std::vector<int> openUnits() {
  std::vector<int> lfns;
  for (auto& [lfn, u] : table().all()) lfns.push_back(lfn);
  return lfns;
}

void flushAllUnits() {
  for (auto& [lfn, u] : table().all()) table().flush(u);
}

int unitError(int lfn) {
  Unit* u = table().find(lfn);
  return u ? u->firstErrno : 0;
}

int flushUnit(int lfn) {
  Unit* u = table().find(lfn);
  return u ? table().flush(*u) : 0;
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

volatile std::sig_atomic_t stopSignal = 0;

void clearFailures() {
  UnitTable& t = table();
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
