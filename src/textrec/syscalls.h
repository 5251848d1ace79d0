// The system calls by which the program reads, writes and replaces files,
// as one table: a test replaces an entry to make the call fail where it
// would be hard to make the file system fail (a rename in the middle of the
// commit, a sync), and the code that reads and writes files has one seam
// for it instead of a check at every call.
#pragma once

#include <sys/types.h>

#include <string_view>

namespace textrec {

struct SysCalls {
  int (*open)(const char* path, int flags, mode_t mode);
  ssize_t (*read)(int fd, void* buf, size_t n);
  ssize_t (*write)(int fd, const void* buf, size_t n);
  int (*fsync)(int fd);
  int (*rename)(const char* from, const char* to);
  int (*unlink)(const char* path);
  int (*close)(int fd);
};

// The table in force: the system's own calls unless a test has replaced it.
const SysCalls& sys();

// The system's own calls, for a test that replaces one entry and passes the
// others on.
const SysCalls& realSysCalls();

// Writes all the bytes through the table's write; returns 0 or errno. An
// interrupted or partial write goes on, unless the run has been asked to
// stop (stopSignal): then a write that finds no room within a moment (a FIFO
// whose reader stopped reading) gives up with EINTR instead of holding up
// the orderly end. The one write loop of the program.
int writeAll(int fd, std::string_view bytes);

// For tests: the table from now on; restoreSysCalls() puts the system's back.
void replaceSysCalls(const SysCalls& calls);
void restoreSysCalls();

}  // namespace textrec
