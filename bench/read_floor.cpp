// Reads the named files to their end through one reused 64 KiB buffer and
// throws the bytes away: the least that any program reading these files has to
// do, without the buffer set-up per file that cat spends on top.
#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>

int main(int argc, char** argv) {
  static char buf[64 * 1024];
  for (int i = 1; i < argc; ++i) {
    const int fd = ::open(argv[i], O_RDONLY | O_CLOEXEC);
    if (fd < 0) {
      std::fprintf(stderr, "read_floor: %s: %s\n", argv[i], std::strerror(errno));
      return 1;
    }
    for (;;) {
      const ssize_t k = ::read(fd, buf, sizeof buf);
      if (k == 0) break;
      if (k < 0 && errno == EINTR) continue;
      if (k < 0) {
        std::fprintf(stderr, "read_floor: %s: %s\n", argv[i], std::strerror(errno));
        return 1;
      }
    }
    ::close(fd);
  }
  return 0;
}
