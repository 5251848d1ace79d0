// Built for the tests only, never shipped: loaded into the program with
// LD_PRELOAD, it counts the calls by which the program changes files (writes,
// positioned writes as a database makes them, opens for writing, syncs,
// truncations, renames, deletions, changes of mode or owner) and, right
// before the call numbered PTSCAN_SHIM_AT, sends the process the signal
// PTSCAN_SHIM_SIG (KILL, TERM, INT, HUP or STOP; KILL when not set). So a
// test can end a run at every point where a file changes, as a crash, a kill
// or a power loss would. When the process ends by itself, the number of such
// calls is written to the file PTSCAN_SHIM_COUNT.
//
// It also makes the failures that a test cannot cause on a healthy disk:
//   PTSCAN_SHIM_FAIL_FILE_SYNC    a text: a sync of a file whose path holds
//                                 it fails with EIO
//   PTSCAN_SHIM_FAIL_FOLDER_SYNC  the same for the sync of a folder
//   PTSCAN_SHIM_FAIL_RENAME  a file name: every rename onto a file of that
//                            name (in any folder) fails with EIO
//   PTSCAN_SHIM_READ_MAX     a number: a read of a regular file returns at
//                            most that many bytes, as a read may
// and, with PTSCAN_SHIM_LOG set, appends to that file one line per rename
// ("rename TO", TO as named) and per sync ("sync file PATH" or "sync folder
// PATH", PATH as the system names the file), in the order of the calls.
// With PTSCAN_SHIM_TRACE set, every counted call is listed in that file, one
// line each: its number, the call and the file it changes ("12 rename
// .X.ptscan-tmp.9 X"), so that a test can tell what happened between two
// points of a run.
#include <dlfcn.h>
#include <fcntl.h>
#include <stdarg.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

namespace {

long target = -1;
int sig = SIGKILL;
// The program records a station history on a thread of its own while it
// syncs its outputs: both count.
std::atomic<long> count{0};
bool ready = false;
const char* failFileSync = nullptr;
const char* failFolderSync = nullptr;
const char* failRename = nullptr;
long readMax = 0;
const char* logFile = nullptr;

void setUp() {
  if (ready) return;
  ready = true;
  if (const char* at = std::getenv("PTSCAN_SHIM_AT")) target = std::atol(at);
  failFileSync = std::getenv("PTSCAN_SHIM_FAIL_FILE_SYNC");
  failFolderSync = std::getenv("PTSCAN_SHIM_FAIL_FOLDER_SYNC");
  failRename = std::getenv("PTSCAN_SHIM_FAIL_RENAME");
  if (const char* n = std::getenv("PTSCAN_SHIM_READ_MAX")) readMax = std::atol(n);
  logFile = std::getenv("PTSCAN_SHIM_LOG");
  if (const char* s = std::getenv("PTSCAN_SHIM_SIG")) {
    if (std::strcmp(s, "TERM") == 0) sig = SIGTERM;
    if (std::strcmp(s, "INT") == 0) sig = SIGINT;
    if (std::strcmp(s, "HUP") == 0) sig = SIGHUP;
    if (std::strcmp(s, "STOP") == 0) sig = SIGSTOP;
  }
}

template <class F>
F next(const char* name);

// The name of the file open on fd, as the system tells it.
std::string fdName(int fd) {
  char link[64];
  std::snprintf(link, sizeof link, "/proc/self/fd/%d", fd);
  char buf[4096];
  const ssize_t n = ::readlink(link, buf, sizeof buf - 1);
  return n > 0 ? std::string(buf, static_cast<std::size_t>(n)) : "?";
}

const char* traceFile() {
  static const char* file = std::getenv("PTSCAN_SHIM_TRACE");
  return file;
}

void traceCall(long n, const char* what, const std::string& a, const std::string& b) {
  const char* file = traceFile();
  if (!file) return;
  static auto realOpen = next<int (*)(const char*, int, ...)>("open");
  static auto realWrite = next<ssize_t (*)(int, const void*, size_t)>("write");
  const int fd = realOpen(file, O_WRONLY | O_CREAT | O_APPEND, 0644);
  if (fd < 0) return;
  const std::string line =
      std::to_string(n) + " " + what + " " + a + (b.empty() ? "" : " " + b) + "\n";
  if (realWrite(fd, line.data(), line.size()) != static_cast<ssize_t>(line.size())) {
  }
  ::close(fd);
}

void counted(const char* what = "", const std::string& a = {}, const std::string& b = {}) {
  setUp();
  const long n = ++count;
  traceCall(n, what, a, b);
  if (n == target) ::kill(::getpid(), sig);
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

// One line of the log, written past the counted calls.
void logLine(const std::string& line) {
  setUp();
  if (!logFile) return;
  static auto realOpen = next<int (*)(const char*, int, ...)>("open");
  static auto realWrite = next<ssize_t (*)(int, const void*, size_t)>("write");
  const int fd = realOpen(logFile, O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0644);
  if (fd < 0) return;
  const std::string text = line + "\n";
  if (realWrite(fd, text.data(), text.size()) != static_cast<ssize_t>(text.size())) {
  }
  ::close(fd);
}

std::string baseName(const char* path) {
  const char* slash = std::strrchr(path, '/');
  return slash ? slash + 1 : path;
}

bool isRegular(int fd) {
  struct stat st;
  return ::fstat(fd, &st) == 0 && S_ISREG(st.st_mode);
}

}  // namespace

extern "C" {

ssize_t write(int fd, const void* buf, size_t n) {
  counted("write", traceFile() ? fdName(fd) : std::string());
  static auto real = next<ssize_t (*)(int, const void*, size_t)>("write");
  return real(fd, buf, n);
}

#define PWRITE_SHIM(NAME)                                                         \
  ssize_t NAME(int fd, const void* buf, size_t n, off_t off) {                    \
    counted();                                                                    \
    static auto real = next<ssize_t (*)(int, const void*, size_t, off_t)>(#NAME); \
    return real(fd, buf, n, off);                                                 \
  }
PWRITE_SHIM(pwrite)
PWRITE_SHIM(pwrite64)

#define OPEN_SHIM(NAME)                                             \
  int NAME(const char* path, int flags, ...) {                      \
    va_list ap;                                                     \
    va_start(ap, flags);                                            \
    const mode_t mode = modeArg(flags, ap);                         \
    va_end(ap);                                                     \
    if (writes(flags)) counted("open", path);                       \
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
    if (writes(flags)) counted("open", path);                            \
    static auto real = next<int (*)(int, const char*, int, ...)>(#NAME); \
    return real(dir, path, flags, mode);                                 \
  }
OPENAT_SHIM(openat)
OPENAT_SHIM(openat64)

int rename(const char* from, const char* to) {
  counted("rename", from, to);
  logLine(std::string("rename ") + to);
  if (failRename && baseName(to) == failRename) {
    errno = EIO;
    return -1;
  }
  static auto real = next<int (*)(const char*, const char*)>("rename");
  return real(from, to);
}

int unlink(const char* path) {
  counted("unlink", path);
  static auto real = next<int (*)(const char*)>("unlink");
  return real(path);
}

int unlinkat(int dir, const char* path, int flags) {
  counted("unlink", path);
  static auto real = next<int (*)(int, const char*, int)>("unlinkat");
  return real(dir, path, flags);
}

int fsync(int fd) {
  counted("fsync", traceFile() ? fdName(fd) : std::string());
  struct stat st;
  const bool folder = ::fstat(fd, &st) == 0 && S_ISDIR(st.st_mode);
  char path[4096] = "?";
  const std::string link = "/proc/self/fd/" + std::to_string(fd);
  const ssize_t n = ::readlink(link.c_str(), path, sizeof path - 1);
  if (n > 0) path[n] = '\0';
  logLine(std::string(folder ? "sync folder " : "sync file ") + path);
  const char* fail = folder ? failFolderSync : failFileSync;
  if (fail && std::strstr(path, fail)) {
    errno = EIO;
    return -1;
  }
  static auto real = next<int (*)(int)>("fsync");
  return real(fd);
}

// The database's sync of its files: counted, never failed or logged.
int fdatasync(int fd) {
  counted();
  static auto real = next<int (*)(int)>("fdatasync");
  return real(fd);
}

ssize_t read(int fd, void* buf, size_t n) {
  setUp();
  if (readMax > 0 && n > static_cast<size_t>(readMax) && isRegular(fd)) {
    n = static_cast<size_t>(readMax);
  }
  static auto real = next<ssize_t (*)(int, void*, size_t)>("read");
  return real(fd, buf, n);
}

int ftruncate(int fd, off_t len) {
  counted("ftruncate");
  static auto real = next<int (*)(int, off_t)>("ftruncate");
  return real(fd, len);
}

int ftruncate64(int fd, off_t len) {
  counted("ftruncate64");
  static auto real = next<int (*)(int, off_t)>("ftruncate64");
  return real(fd, len);
}

int fchmod(int fd, mode_t mode) {
  counted("fchmod");
  static auto real = next<int (*)(int, mode_t)>("fchmod");
  return real(fd, mode);
}

int fchown(int fd, uid_t uid, gid_t gid) {
  counted("fchown");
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
  const int n = std::snprintf(text, sizeof text, "%ld\n", count.load());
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
