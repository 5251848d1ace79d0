/*
 * Fails chosen system calls on chosen files for tests by swapping the program's table of calls for
 * wrappers around the real ones. The first armed fault installs the open, read, write, fsync and
 * close wrappers, and clearCallFaults puts the real table back. openCall records the absolute path
 * each descriptor came from, so later calls on that descriptor can be matched to a fault by its
 * file. strike walks the armed faults under the one shared mutex, counts the matching calls and
 * returns the errno to fail with, or queues a read action.
 */
#include "support/failing_calls.h"

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <filesystem>
#include <map>
#include <mutex>
#include <thread>
#include <vector>

#include "textrec/outfile.h"
#include "textrec/syscalls.h"

namespace testsupport {

namespace {

namespace fs = std::filesystem;

// One armed fault with its file made absolute; seen counts the matching calls so far, and spent
// stops the fault once its failures or its action are used up.
struct Armed {
  CallFault fault;
  std::string path;  // absolute
  int seen = 0;
  bool spent = false;
};

// Shared by every wrapper and guarded by m; owner is the thread that armed the first fault.
struct State {
  std::mutex m;
  std::vector<Armed> faults;
  std::map<int, std::string> fdPath;  // descriptors of the files with faults
  std::thread::id owner;
};

State& state() {
  static State s;
  return s;
}

// Falls back to the path as given when it can't be made absolute, and normalises it so the same
// file compares equal when armed and when opened.
std::string absolute(const char* p) {
  std::error_code ec;
  fs::path a = fs::absolute(p, ec);
  return (ec ? fs::path(p) : a).lexically_normal().string();
}

// The file a path opened stands for: itself, or the target of a temporary.
bool names(const Armed& a, const std::string& opened) {
  return !a.fault.file.empty() && (opened == a.path || opened == textrec::tempNameOf(a.path));
}

// The errno of the fault that strikes at this call on path, else 0; the
// actions due before it are put into actions.
int strike(Call call, const std::string& path, int fd,
           std::vector<std::function<void()>>* actions) {
  State& s = state();
  int err = 0;
  for (Armed& a : s.faults) {
    // A fault on a descriptor matches by number only; a fault on a file matches by the path
    // recorded at open.
    const bool mine = a.fault.fd >= 0 ? a.fault.fd == fd : names(a, path);
    if (a.spent || !mine || a.fault.call != call) continue;
    ++a.seen;
    if (a.fault.action) {
      // With nth 1, the first read is counted and the action runs before the second.
      if (a.seen == a.fault.nth + 1) {
        a.spent = true;
        if (actions) actions->push_back(a.fault.action);
      }
      continue;
    }
    if (a.seen < a.fault.nth) continue;
    // Example: nth 2 and times 3 fail calls 2, 3 and 4, and call 4 marks the fault spent; times
    // below 1 counts as 1.
    if (a.seen >= a.fault.nth + std::max(a.fault.times, 1) - 1) a.spent = true;
    // When several faults strike the same call, the first armed one gives the errno, but each of
    // them counts the call.
    if (err == 0) err = a.fault.err;
  }
  return err;
}

bool readsByLine(const std::string& path) {
  for (const Armed& a : state().faults) {
    if (a.fault.call == Call::read && names(a, path)) return true;
  }
  return false;
}

int failWith(int err) {
  errno = err;
  return -1;
}

int openCall(const char* path, int flags, mode_t mode) {
  const std::string p = absolute(path);
  {
    std::lock_guard lock(state().m);
    // The open is refused before the real call, so there is no descriptor to record.
    if (int err = strike(Call::open, p, -1, nullptr)) return failWith(err);
  }
  const int fd = textrec::realSysCalls().open(path, flags, mode);
  if (fd >= 0) {
    std::lock_guard lock(state().m);
    state().fdPath[fd] = p;
  }
  return fd;
}

ssize_t readCall(int fd, void* buf, size_t n) {
  std::vector<std::function<void()>> actions;
  bool byLine = false;
  {
    State& s = state();
    std::lock_guard lock(s.m);
    auto it = s.fdPath.find(fd);
    if (it != s.fdPath.end() && readsByLine(it->second)) {
      // Any thread but the one that armed the faults gets EIO.
      if (std::this_thread::get_id() != s.owner) return failWith(EIO);
      byLine = true;
      if (int err = strike(Call::read, it->second, fd, &actions)) return failWith(err);
    }
  }
  // Actions run after the lock is released, so an action that goes through the wrapped calls does
  // not block on the mutex.
  for (const auto& action : actions) action();
  if (!byLine) return textrec::realSysCalls().read(fd, buf, n);
  char* out = static_cast<char*>(buf);
  size_t got = 0;
  // One byte at a time, stopping after a line feed, so each call hands out at most one line; an
  // error after some bytes returns those bytes first.
  while (got < n) {
    const ssize_t k = textrec::realSysCalls().read(fd, out + got, 1);
    if (k < 0) {
      if (got > 0) break;
      return k;
    }
    if (k == 0) break;
    if (out[got++] == '\n') break;
  }
  return static_cast<ssize_t>(got);
}

// The errno of a fault that strikes at this call on fd, else 0.
int strikeOn(Call call, int fd) {
  State& s = state();
  std::lock_guard lock(s.m);
  auto it = s.fdPath.find(fd);
  // A descriptor not opened through openCall has no path, so only faults on that descriptor number
  // can match it.
  return strike(call, it == s.fdPath.end() ? std::string() : it->second, fd, nullptr);
}

ssize_t writeCall(int fd, const void* buf, size_t n) {
  if (int err = strikeOn(Call::write, fd)) return failWith(err);
  return textrec::realSysCalls().write(fd, buf, n);
}

int fsyncCall(int fd) {
  if (int err = strikeOn(Call::fsync, fd)) return failWith(err);
  return textrec::realSysCalls().fsync(fd);
}

int closeCall(int fd) {
  const int err = strikeOn(Call::close, fd);
  {
    std::lock_guard lock(state().m);
    state().fdPath.erase(fd);
  }
  // A failed close has closed the descriptor all the same.
  const int rc = textrec::realSysCalls().close(fd);
  return err != 0 ? failWith(err) : rc;
}

}  // namespace

void failCall(CallFault fault) {
  State& s = state();
  std::lock_guard lock(s.m);
  if (s.faults.empty()) {
    s.owner = std::this_thread::get_id();
    textrec::SysCalls calls = textrec::realSysCalls();
    calls.open = openCall;
    calls.read = readCall;
    calls.write = writeCall;
    calls.fsync = fsyncCall;
    calls.close = closeCall;
    textrec::replaceSysCalls(calls);
  }
  const std::string path = absolute(fault.file.c_str());
  s.faults.push_back({std::move(fault), path});
}

void clearCallFaults() {
  State& s = state();
  std::lock_guard lock(s.m);
  // With no faults armed the table was never replaced, so there is nothing to restore.
  if (s.faults.empty()) return;
  textrec::restoreSysCalls();
  s.faults.clear();
  s.fdPath.clear();
}

}  // namespace testsupport
