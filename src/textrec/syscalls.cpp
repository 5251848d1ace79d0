#include "textrec/syscalls.h"

#include <fcntl.h>
#include <limits.h>
#include <poll.h>
#include <stdio.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>

#include "textrec/unit.h"

namespace textrec {

namespace {

const SysCalls real = {
    [](const char* path, int flags, mode_t mode) { return ::open(path, flags, mode); },
    [](int fd, void* buf, size_t n) { return ::read(fd, buf, n); },
    [](int fd, const void* buf, size_t n) { return ::write(fd, buf, n); },
    [](int fd) { return ::fsync(fd); },
    [](const char* from, const char* to) { return ::rename(from, to); },
    [](const char* path) { return ::unlink(path); },
    [](int fd) { return ::close(fd); },
};

SysCalls current = real;

// How long a write waits for room once the run is asked to stop: a FIFO
// whose reader has stopped reading must not hold up the orderly end, and one
// that is read on gets its last lines.
constexpr int stopWriteWaitMs = 100;

}  // namespace

const SysCalls& sys() {
  return current;
}

const SysCalls& realSysCalls() {
  return real;
}

int writeAll(int fd, std::string_view bytes) {
  const char* p = bytes.data();
  std::size_t n = bytes.size();
  while (n > 0) {
    std::size_t chunk = n;
    if (stopSignal != 0) [[unlikely]] {
      // A stop is pending: write only what fits without waiting (a pipe
      // takes PIPE_BUF bytes at once when it has room), and give up when
      // there is none. A regular file always has room.
      pollfd pfd{fd, POLLOUT, 0};
      const int r = ::poll(&pfd, 1, stopWriteWaitMs);
      if (r == 0 || (r < 0 && errno == EINTR)) return EINTR;
      chunk = std::min<std::size_t>(n, PIPE_BUF);
    }
    const ssize_t k = sys().write(fd, p, chunk);
    if (k == 0) return EIO;
    if (k < 0) {
      // Interrupted: tried again, by the loop above once a stop is pending
      // (also after a write that a stop cut short).
      if (errno == EINTR) continue;
      return errno;
    }
    p += k;
    n -= static_cast<std::size_t>(k);
  }
  return 0;
}

void replaceSysCalls(const SysCalls& calls) {
  current = calls;
}

void restoreSysCalls() {
  current = real;
}

}  // namespace textrec
