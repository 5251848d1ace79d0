// The I/O floor of a run: reads the named input files to their end through
// one reused 64 KiB buffer, then writes scratch files of the given sizes
// through the same buffer, as a run that reads every input once and writes
// outputs of that size must at least do. The scratch files are left in
// OUTDIR (named io_floor.1, io_floor.2, ...) and replaced by the next run.
// A size marked with a leading + is an output replaced whole, as the run
// replaces its data outputs: written to a temporary file, synced, renamed
// over its name, and the folder synced once after all renames. A size of 0
// so marked is an empty list, which the run deletes: nothing is written.
//
//   io_floor OUTDIR [+]SIZE[,[+]SIZE...] FILE...
#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

namespace {

char buf[64 * 1024];

[[noreturn]] void fail(const char* what, const std::string& name) {
  std::fprintf(stderr, "io_floor: %s %s: %s\n", what, name.c_str(), std::strerror(errno));
  std::exit(1);
}

void readAll(const char* name) {
  const int fd = ::open(name, O_RDONLY | O_CLOEXEC);
  if (fd < 0) fail("cannot open", name);
  for (;;) {
    const ssize_t k = ::read(fd, buf, sizeof buf);
    if (k == 0) break;
    if (k < 0 && errno == EINTR) continue;
    if (k < 0) fail("cannot read", name);
  }
  ::close(fd);
}

void writeScratch(const std::string& name, unsigned long long size, bool whole) {
  const std::string path = whole ? name + ".tmp" : name;
  const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0666);
  if (fd < 0) fail("cannot create", path);
  while (size > 0) {
    const std::size_t n = size < sizeof buf ? static_cast<std::size_t>(size) : sizeof buf;
    const ssize_t k = ::write(fd, buf, n);
    if (k < 0 && errno == EINTR) continue;
    if (k <= 0) fail("cannot write", name);
    size -= static_cast<unsigned long long>(k);
  }
  if (whole && ::fsync(fd) != 0) fail("cannot sync", path);
  if (::close(fd) != 0) fail("cannot close", path);
  if (whole && ::rename(path.c_str(), name.c_str()) != 0) fail("cannot rename", path);
}

void syncFolder(const std::string& name) {
  const int fd = ::open(name.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd < 0 || ::fsync(fd) != 0) fail("cannot sync", name);
  ::close(fd);
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 3) {
    std::fprintf(stderr, "usage: io_floor OUTDIR [+]SIZE[,[+]SIZE...] FILE...\n");
    return 2;
  }
  for (int i = 3; i < argc; ++i) readAll(argv[i]);
  int n = 0;
  bool anyWhole = false;
  for (const char* p = argv[2]; *p != '\0';) {
    const bool whole = *p == '+';
    if (whole) ++p;
    char* end = nullptr;
    const unsigned long long size = std::strtoull(p, &end, 10);
    if (end == p) {
      std::fprintf(stderr, "io_floor: bad size list %s\n", argv[2]);
      return 2;
    }
    const std::string name = std::string(argv[1]) + "/io_floor." + std::to_string(++n);
    if (!whole || size > 0) writeScratch(name, size, whole);
    anyWhole = anyWhole || (whole && size > 0);
    p = *end == ',' ? end + 1 : end;
  }
  if (anyWhole) syncFolder(argv[1]);
  return 0;
}
