// Built for the tests only, never shipped: loaded into the program with
// LD_PRELOAD, it counts the calls by which the program changes files (writes,
// opens for writing, syncs, truncations, renames, deletions, changes of mode
// or owner) and, right before the call numbered PTSCAN_SHIM_AT, sends the
// process the signal PTSCAN_SHIM_SIG (KILL, TERM, INT, HUP or STOP; KILL when
// not set). So a test can end a run at every point where a file changes, as
// a crash, a kill or a power loss would. When the process ends by itself,
// the number of such calls is written to the file PTSCAN_SHIM_COUNT.
#include <dlfcn.h>
#include <fcntl.h>
#include <stdarg.h>
#include <sys/stat.h>
#include <unistd.h>

#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace {

long target = -1;
int sig = SIGKILL;
long count = 0;
bool ready = false;

void setUp() {
  if (ready) return;
  ready = true;
  if (const char* at = std::getenv("PTSCAN_SHIM_AT")) target = std::atol(at);
  if (const char* s = std::getenv("PTSCAN_SHIM_SIG")) {
    if (std::strcmp(s, "TERM") == 0) sig = SIGTERM;
    if (std::strcmp(s, "INT") == 0) sig = SIGINT;
    if (std::strcmp(s, "HUP") == 0) sig = SIGHUP;
    if (std::strcmp(s, "STOP") == 0) sig = SIGSTOP;
  }
}

void counted() {
  setUp();
  if (++count == target) ::kill(::getpid(), sig);
}

bool writes(int flags) {
  return (flags & (O_WRONLY | O_RDWR | O_CREAT | O_TRUNC)) != 0;
}

template <class F>
F next(const char* name) {
  return reinterpret_cast<F>(::dlsym(RTLD_NEXT, name));
}

mode_t modeArg(int flags, va_list ap) {
  return (flags & (O_CREAT | O_TMPFILE)) != 0 ? static_cast<mode_t>(va_arg(ap, int)) : 0;
}

}  // namespace

extern "C" {

ssize_t write(int fd, const void* buf, size_t n) {
  counted();
  static auto real = next<ssize_t (*)(int, const void*, size_t)>("write");
  return real(fd, buf, n);
}

#define OPEN_SHIM(NAME)                                             \
  int NAME(const char* path, int flags, ...) {                      \
    va_list ap;                                                     \
    va_start(ap, flags);                                            \
    const mode_t mode = modeArg(flags, ap);                         \
    va_end(ap);                                                     \
    if (writes(flags)) counted();                                   \
    static auto real = next<int (*)(const char*, int, ...)>(#NAME); \
    return real(path, flags, mode);                                 \
  }
OPEN_SHIM(open)
OPEN_SHIM(open64)

#define OPENAT_SHIM(NAME)                                                \
  int NAME(int dir, const char* path, int flags, ...) {                  \
    va_list ap;                                                          \
    va_start(ap, flags);                                                 \
    const mode_t mode = modeArg(flags, ap);                              \
    va_end(ap);                                                          \
    if (writes(flags)) counted();                                        \
    static auto real = next<int (*)(int, const char*, int, ...)>(#NAME); \
    return real(dir, path, flags, mode);                                 \
  }
OPENAT_SHIM(openat)
OPENAT_SHIM(openat64)

int rename(const char* from, const char* to) {
  counted();
  static auto real = next<int (*)(const char*, const char*)>("rename");
  return real(from, to);
}

int unlink(const char* path) {
  counted();
  static auto real = next<int (*)(const char*)>("unlink");
  return real(path);
}

int unlinkat(int dir, const char* path, int flags) {
  counted();
  static auto real = next<int (*)(int, const char*, int)>("unlinkat");
  return real(dir, path, flags);
}

int fsync(int fd) {
  counted();
  static auto real = next<int (*)(int)>("fsync");
  return real(fd);
}

int ftruncate(int fd, off_t len) {
  counted();
  static auto real = next<int (*)(int, off_t)>("ftruncate");
  return real(fd, len);
}

int ftruncate64(int fd, off_t len) {
  counted();
  static auto real = next<int (*)(int, off_t)>("ftruncate64");
  return real(fd, len);
}

int fchmod(int fd, mode_t mode) {
  counted();
  static auto real = next<int (*)(int, mode_t)>("fchmod");
  return real(fd, mode);
}

int fchown(int fd, uid_t uid, gid_t gid) {
  counted();
  static auto real = next<int (*)(int, uid_t, gid_t)>("fchown");
  return real(fd, uid, gid);
}

namespace {
void tellCount() {
  const char* file = std::getenv("PTSCAN_SHIM_COUNT");
  if (!file) return;
  static auto realOpen = next<int (*)(const char*, int, ...)>("open");
  static auto realWrite = next<ssize_t (*)(int, const void*, size_t)>("write");
  const int fd = realOpen(file, O_WRONLY | O_CREAT | O_TRUNC, 0644);
  if (fd < 0) return;
  char text[32];
  const int n = std::snprintf(text, sizeof text, "%ld\n", count);
  if (realWrite(fd, text, static_cast<size_t>(n)) != n) {
  }
  ::close(fd);
}
}  // namespace

[[noreturn]] void _exit(int status) {
  tellCount();
  static auto real = next<void (*)(int)>("_exit");
  real(status);
  __builtin_unreachable();
}

[[noreturn]] void _Exit(int status) {
  tellCount();
  static auto real = next<void (*)(int)>("_Exit");
  real(status);
  __builtin_unreachable();
}

}  // extern "C"
