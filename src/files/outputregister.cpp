#include "files/outputregister.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <string>
#include <vector>

#include "files/filnam.h"
#include "runprot/exitrc.h"
#include "runprot/lfns.h"
#include "runprot/wrterr.h"
#include "textrec/fixtext.h"
#include "textrec/layout.h"
#include "textrec/outfile.h"
#include "textrec/syscalls.h"
#include "textrec/unit.h"

namespace files {

std::vector<OutputFile> outputFiles;

namespace {

using textrec::sys;

struct HeldLock {
  std::string target;
  int fd = -1;
};
std::vector<HeldLock> heldLocks;

// The outputs closed and waiting for the commit, in the order of their
// closes.
std::vector<textrec::ClosedWhole> pending;

// The last commit: whether one took place, and the outputs that kept their
// old files (every one of them when it put nothing in place).
bool commitDone = false;
std::vector<std::string> notCommitted;

// The output removed at the start of each commit that puts others in place
// (resolved as its target is).
std::string finishMark;

void receiveClosed(textrec::ClosedWhole closed) {
  pending.push_back(std::move(closed));
}

// The unit table hands every whole output it closes to the register. Set
// before main runs: the unit table is used only from main on.
[[maybe_unused]] const bool sinkSet = [] {
  textrec::setWholeSink(receiveClosed);
  return true;
}();

// The part of a file name up to and including its last slash, and the rest.
std::string folderPrefix(const std::string& path) {
  const auto slash = path.rfind('/');
  return slash == std::string::npos ? std::string() : path.substr(0, slash + 1);
}

// The name as it would be opened: left-adjusted, its variables resolved.
std::string openedName(std::string_view name) {
  std::string text = textrec::fit(textrec::stripped(name), 255);
  RPLENVAR(0, text);
  return std::string(textrec::trimmed(text));
}

}  // namespace

void holdOutput(std::string_view msgHead, std::string_view keyWord, std::string_view filNam) {
  std::string lockName;
  if (const int rc = lockOutput(openedName(filNam), &lockName); rc == EWOULDBLOCK) {
    // A second run that would write the same file stops here, before it
    // has touched it.
    textrec::putRec(runprot::errLfn, "(/,A,/,16X,A,A,/,16X,A,A,/)",
                    std::string(msgHead) + "OUTPUT FILE IS BEING WRITTEN BY ANOTHER RUN",
                    "KEYWORD: ", textrec::trimmed(keyWord),
                    "FILE   : ", textrec::trimmed(textrec::stripped(filNam)));
    runprot::EXITRC(2);
  } else if (rc != 0) {
    // Without its lock a second run could write the same file at the same
    // time: the run ends before it writes anything.
    textrec::putRec(runprot::errLfn, "(/,A,/,16X,A,A,/,16X,A,A,/,16X,A,A,/,16X,A,A,/)",
                    std::string(msgHead) + "OUTPUT FILE CANNOT BE LOCKED",
                    "KEYWORD: ", textrec::trimmed(keyWord),
                    "FILE   : ", textrec::trimmed(textrec::stripped(filNam)), "LOCK   : ", lockName,
                    "REASON : ", lockErrorText(rc));
    runprot::EXITRC(2);
  }
  std::erase_if(outputFiles,
                [&](const OutputFile& o) { return textrec::eqPadded(o.keyWord, keyWord); });
  outputFiles.push_back({std::string(textrec::trimmed(keyWord)), std::string(filNam)});
}

int lockOutput(std::string_view name, std::string* lockName) {
  const std::string target = textrec::resolveLinks(name);
  if (lockName) *lockName = lockNameOf(target);
  struct stat st;
  if (::stat(target.c_str(), &st) == 0 && !S_ISREG(st.st_mode)) return 0;
  if (std::any_of(heldLocks.begin(), heldLocks.end(),
                  [&](const HeldLock& h) { return h.target == target; })) {
    return 0;
  }
  int fd = -1;
  const int rc = lockTarget(target, fd);
  // A folder that does not exist holds no lock file and takes no output
  // either: the output's own open fails there, and the run ends with it.
  if (rc == ENOENT || rc == ENOTDIR) return 0;
  if (rc != 0) return rc;
  heldLocks.push_back({target, fd});
  removeStaleTemps(target);
  return 0;
}

std::string lockNameOf(const std::string& target) {
  return folderPrefix(target) + "." + textrec::hiddenBaseOf(target) + ".ptscan-lock";
}

int lockTarget(const std::string& target, int& fd) {
  const std::string name = lockNameOf(target);
  // Nothing that stands at the lock name is followed (O_NOFOLLOW) or waited
  // for (O_NONBLOCK: a FIFO there would block the open until a writer came),
  // and whatever is not a regular file is refused, never truncated or
  // removed: the user who put it there has to look at it.
  constexpr int flags = O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY | O_CLOEXEC;
  for (int attempt = 0; attempt < 100; ++attempt) {
    bool made = true;
    fd = sys().open(name.c_str(), flags | O_CREAT | O_EXCL, lockFileMode);
    if (fd < 0 && errno == EEXIST) {
      made = false;
      // Opened for reading only: a lock file that a killed run of another
      // user left behind still serves.
      fd = sys().open(name.c_str(), flags, 0);
      if (fd < 0 && errno == ENOENT) continue;  // its run has just removed it
    }
    if (fd < 0) {
      const int err = errno;
      // A symbolic link (ELOOP), a folder (EISDIR) or a socket (ENXIO).
      return err == ELOOP || err == EISDIR || err == ENXIO ? lockNotRegular : err;
    }
    struct stat held;
    int err = ::fstat(fd, &held) != 0 ? errno : 0;
    if (err == 0 && !S_ISREG(held.st_mode)) err = lockNotRegular;
    if (err != 0) {
      sys().close(fd);
      fd = -1;
      return err;
    }
    // Every user who may write the output must be able to open its lock for
    // reading, whatever the umask of the run that made it.
    if (made && (held.st_mode & 07777) != lockFileMode) ::fchmod(fd, lockFileMode);
    if (::flock(fd, LOCK_EX | LOCK_NB) != 0) {
      err = errno;
      sys().close(fd);
      fd = -1;
      return err;
    }
    // The run that held the lock before removes its file as it ends: a lock
    // taken on a file that no longer has the name guards nothing.
    struct stat named;
    if (::lstat(name.c_str(), &named) == 0 && held.st_dev == named.st_dev &&
        held.st_ino == named.st_ino) {
      return 0;
    }
    sys().close(fd);
  }
  fd = -1;
  return EWOULDBLOCK;
}

std::string lockErrorText(int err) {
  if (err == lockNotRegular) return "NOT A REGULAR FILE (A FOLDER, LINK, FIFO OR DEVICE)";
  return std::strerror(err);
}

void unlockTarget(const std::string& target, int fd) {
  // Removed while still held, so that no other run locks the old file.
  sys().unlink(lockNameOf(target).c_str());
  sys().close(fd);
}

void removeStaleTemps(const std::string& target) {
  const std::string folder = textrec::folderOf(target);
  const std::string stem = textrec::tempStemOf(target);
  DIR* dir = ::opendir(folder.c_str());
  if (!dir) return;
  const int dfd = ::dirfd(dir);
  while (const dirent* ent = ::readdir(dir)) {
    const std::string_view entry(ent->d_name);
    if (entry.substr(0, stem.size()) != stem) continue;
    struct stat st;
    // Only a file of our own making: a folder or link of that name is left alone.
    if (::fstatat(dfd, ent->d_name, &st, AT_SYMLINK_NOFOLLOW) == 0 && S_ISREG(st.st_mode)) {
      ::unlinkat(dfd, ent->d_name, 0);
    }
  }
  ::closedir(dir);
}

void releaseOutputLocks() {
  for (const HeldLock& h : heldLocks) unlockTarget(h.target, h.fd);
  heldLocks.clear();
}

void setFinishMark(std::string_view name) {
  finishMark = textrec::isBlank(name) ? std::string() : textrec::resolveLinks(openedName(name));
}

namespace {

using Step = CommitFailure::Step;

// Every temporary file complete on disk before the first of them replaces
// an old file: a failure here leaves all old files as they were.
void closeAndSync(std::vector<CommitFailure>& failed) {
  // An output still open is closed first, as the end of a run closes every
  // unit; a failure of its close is one of the commit.
  for (const int lfn : textrec::openWholeOutputs()) {
    if (textrec::closeUnit(lfn) == 0) continue;
    for (const textrec::UnitFailure& f : textrec::takeFailures(lfn))
      failed.push_back({Step::sync, lfn, f.name, f.err});
  }
  for (textrec::ClosedWhole& p : pending) {
    if (p.fd < 0) continue;
    int err = sys().fsync(p.fd) != 0 ? errno : 0;
    if (sys().close(p.fd) != 0 && err == 0) err = errno;
    p.fd = -1;
    if (err != 0) failed.push_back({Step::sync, p.lfn, p.name, err});
  }
}

// The file that says the outputs beside it are a run's goes before the
// first of them is replaced: from here until its new one is in place, its
// absence says that the run has not finished. False when it stays.
bool removeFinishMark(std::vector<CommitFailure>& failed) {
  if (finishMark.empty()) return true;
  const bool othersPending = std::any_of(pending.begin(), pending.end(),
                                         [](const auto& p) { return p.target != finishMark; });
  if (!othersPending) return true;
  struct stat st;
  if (::lstat(finishMark.c_str(), &st) != 0 || !S_ISREG(st.st_mode)) return true;
  if (sys().unlink(finishMark.c_str()) == 0 || errno == ENOENT) return true;
  failed.push_back({Step::remove, 0, finishMark, errno});
  return false;
}

// The renames one right after the other, nothing between them. The first
// that fails ends them: the outputs before it are new, it and those after it
// keep their old files, and no temporary file stays. Returns how many were
// put in place.
std::size_t replaceTargets(std::vector<CommitFailure>& failed) {
  std::size_t k = 0;
  for (; k < pending.size(); ++k) {
    const textrec::ClosedWhole& p = pending[k];
    if (!p.temp.empty()) {
      if (sys().rename(p.temp.c_str(), p.target.c_str()) != 0) {
        failed.push_back({Step::rename, p.lfn, p.name, errno});
        break;
      }
    } else {
      struct stat st;
      // Only a regular file is deleted; one that is gone already is no failure.
      if (::lstat(p.target.c_str(), &st) == 0 && S_ISREG(st.st_mode) &&
          sys().unlink(p.target.c_str()) != 0 && errno != ENOENT) {
        failed.push_back({Step::remove, p.lfn, p.name, errno});
        break;
      }
    }
  }
  for (std::size_t r = k; r < pending.size(); ++r) {
    if (!pending[r].temp.empty()) sys().unlink(pending[r].temp.c_str());
  }
  return k;
}

}  // namespace

bool commitOutputs(std::string_view msgHead, const CommitOptions& options) {
  std::vector<CommitFailure> failed;
  commitDone = true;
  closeAndSync(failed);
  // Asked even after a failed sync: what it waits for must end either way.
  const bool placing = !options.beforePlacing || options.beforePlacing();
  std::size_t placed = 0;
  if (placing && failed.empty() && removeFinishMark(failed)) {
    placed = replaceTargets(failed);
    std::vector<std::string> folders;
    for (std::size_t k = 0; k < placed; ++k) {
      const std::string folder = textrec::folderOf(pending[k].target);
      if (std::find(folders.begin(), folders.end(), folder) == folders.end()) {
        folders.push_back(folder);
      }
    }
    for (const std::string& folder : folders) {
      if (const int rc = textrec::syncFolder(folder))
        failed.push_back({Step::folder, 0, folder, rc});
    }
  } else {
    // Nothing is put in place: every old file stays.
    for (const textrec::ClosedWhole& p : pending) {
      if (p.fd >= 0) sys().close(p.fd);
      if (!p.temp.empty()) sys().unlink(p.temp.c_str());
    }
  }

  const std::string head(msgHead);
  bool stopped = false;
  for (const CommitFailure& f : failed) {
    if (f.step == Step::rename || f.step == Step::remove) stopped = true;
    const char* what = "WRITE FAILED";
    if (f.step == Step::rename) what = "FILE COULD NOT BE REPLACED";
    if (f.step == Step::remove) what = "FILE COULD NOT BE DELETED";
    runprot::WRTERR(head + what, f.lfn, f.name, f.err);
  }
  for (std::size_t k = placed; k < pending.size(); ++k) notCommitted.push_back(pending[k].name);
  if (stopped) {
    // Which files a later step may take as this run's and which are still
    // the earlier run's.
    textrec::putRec(runprot::errLfn, "(/,A)", head + "THE REPLACING OF THE OUTPUTS STOPPED THERE");
    for (std::size_t k = 0; k < pending.size(); ++k) {
      textrec::putRec(runprot::errLfn, "(16X,A,A)",
                      k < placed ? "NEW FILE: " : "OLD FILE: ", textrec::trimmed(pending[k].name));
    }
    textrec::putRec(runprot::errLfn, "(A)", "");
  }
  pending.clear();
  if (options.failures) *options.failures = failed;
  return placing && failed.empty();
}

void abandonOutputs() {
  for (const textrec::ClosedWhole& p : pending) {
    if (p.fd >= 0) sys().close(p.fd);
    if (!p.temp.empty()) sys().unlink(p.temp.c_str());
  }
  pending.clear();
  for (const int lfn : textrec::openWholeOutputs()) textrec::dropWholeOutput(lfn);
}

bool outputCommitted(std::string_view name) {
  if (!commitDone) return false;
  return std::none_of(notCommitted.begin(), notCommitted.end(), [&](const std::string& n) {
    return textrec::trimmed(n) == textrec::trimmed(name);
  });
}

void forgetCommit() {
  commitDone = false;
  notCommitted.clear();
  finishMark.clear();
}

}  // namespace files
