#include "textrec/outfile.h"

#include <dirent.h>
#include <fcntl.h>
#include <limits.h>
#include <sys/file.h>
#include <unistd.h>

#include <cerrno>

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

std::string tempStemOf(const std::string& target) {
  return "." + baseOf(target) + ".ptscan-tmp.";
}

std::string tempNameOf(const std::string& target) {
  return folderPrefix(target) + tempStemOf(target) + std::to_string(::getpid());
}

std::string lockNameOf(const std::string& target) {
  return folderPrefix(target) + "." + baseOf(target) + ".ptscan-lock";
}

int createTemp(const std::string& temp, const struct stat* old, int& fd) {
  fd = ::open(temp.c_str(), O_RDWR | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, old ? 0600 : 0666);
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
      ::close(fd);
      ::unlink(temp.c_str());
      fd = -1;
      return err;
    }
  }
  return 0;
}

void removeStaleTemps(const std::string& target) {
  const std::string folder = folderOf(target);
  const std::string stem = tempStemOf(target);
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

int syncFolder(const std::string& folder) {
  const int fd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd < 0) return errno;
  int rc = ::fsync(fd) != 0 ? errno : 0;
  // Some file systems cannot sync a folder; they have nothing to lose.
  if (rc == EINVAL || rc == EROFS || rc == ENOTSUP) rc = 0;
  ::close(fd);
  return rc;
}

int lockTarget(const std::string& target, int& fd) {
  const std::string name = lockNameOf(target);
  for (int attempt = 0; attempt < 100; ++attempt) {
    // Opened for reading only: a lock file that a killed run of another user
    // left behind still serves.
    fd = ::open(name.c_str(), O_RDONLY | O_CREAT | O_NOFOLLOW | O_CLOEXEC, 0666);
    if (fd < 0) return errno;
    if (::flock(fd, LOCK_EX | LOCK_NB) != 0) {
      const int err = errno;
      ::close(fd);
      fd = -1;
      return err;
    }
    // The run that held the lock before removes its file as it ends: a lock
    // taken on a file that no longer has the name guards nothing.
    struct stat held;
    struct stat named;
    if (::fstat(fd, &held) == 0 && ::stat(name.c_str(), &named) == 0 &&
        held.st_dev == named.st_dev && held.st_ino == named.st_ino) {
      return 0;
    }
    ::close(fd);
  }
  fd = -1;
  return EWOULDBLOCK;
}

void unlockTarget(const std::string& target, int fd) {
  // Removed while still held, so that no other run locks the old file.
  ::unlink(lockNameOf(target).c_str());
  ::close(fd);
}

}  // namespace textrec
