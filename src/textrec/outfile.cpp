#include "textrec/outfile.h"

#include <fcntl.h>
#include <limits.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>
#include <cstdio>

#include "textrec/syscalls.h"

namespace textrec {

namespace {

constexpr int maxLinkHops = 40;

// The part of a file name up to and including its last slash, and the rest.
std::string folderPrefix(const std::string& path) {
  const auto slash = path.rfind('/');
  return slash == std::string::npos ? std::string() : path.substr(0, slash + 1);
}
std::string baseOf(const std::string& path) {
  const auto slash = path.rfind('/');
  return slash == std::string::npos ? path : path.substr(slash + 1);
}

}  // namespace

std::string resolveLinks(std::string_view name) {
  std::string path(name);
  for (int hop = 0; hop < maxLinkHops; ++hop) {
    struct stat st;
    if (::lstat(path.c_str(), &st) != 0 || !S_ISLNK(st.st_mode)) return path;
    char buf[PATH_MAX];
    const ssize_t n = ::readlink(path.c_str(), buf, sizeof buf);
    if (n <= 0 || static_cast<std::size_t>(n) >= sizeof buf) return path;
    std::string link(buf, static_cast<std::size_t>(n));
    // A relative link is relative to the folder that holds it.
    path = link.front() == '/' ? link : folderPrefix(path) + link;
  }
  return path;
}

std::string folderOf(const std::string& path) {
  const auto slash = path.rfind('/');
  if (slash == std::string::npos) return ".";
  if (slash == 0) return "/";
  return path.substr(0, slash);
}

std::string hiddenBaseOf(const std::string& target) {
  std::string base = baseOf(target);
  if (base.size() <= maxPlainHiddenBase) return base;
  // FNV-1a over the whole name: two long names that share their first
  // bytes still get hidden names of their own.
  std::uint64_t h = 14695981039346656037ull;
  for (const char c : base) {
    h ^= static_cast<unsigned char>(c);
    h *= 1099511628211ull;
  }
  char hex[17];
  std::snprintf(hex, sizeof hex, "%016llx", static_cast<unsigned long long>(h));
  base.resize(shortHiddenHead);
  return base + "~" + hex;
}

std::string tempStemOf(const std::string& target) {
  return "." + hiddenBaseOf(target) + ".ptscan-tmp.";
}

std::string tempNameOf(const std::string& target) {
  return folderPrefix(target) + tempStemOf(target) + std::to_string(::getpid());
}

int createTemp(const std::string& temp, const struct stat* old, int& fd) {
  fd = sys().open(temp.c_str(), O_RDWR | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC,
                  old ? 0600 : 0666);
  if (fd < 0) return errno;
  if (old) {
    // The owner first: a change of owner clears set-id bits that the mode
    // sets again. A user who may not give the file to its owner keeps at
    // least its group when a member of it.
    if (::fchown(fd, old->st_uid, old->st_gid) != 0 &&
        ::fchown(fd, static_cast<uid_t>(-1), old->st_gid) != 0) {
    }
    if (::fchmod(fd, old->st_mode & 07777) != 0) {
      const int err = errno;
      sys().close(fd);
      sys().unlink(temp.c_str());
      fd = -1;
      return err;
    }
  }
  return 0;
}

int syncFolder(const std::string& folder) {
  const int fd = sys().open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC, 0);
  if (fd < 0) return errno;
  int rc = sys().fsync(fd) != 0 ? errno : 0;
  // Some file systems cannot sync a folder; they have nothing to lose.
  if (rc == EINVAL || rc == EROFS || rc == ENOTSUP) rc = 0;
  sys().close(fd);
  return rc;
}

}  // namespace textrec
