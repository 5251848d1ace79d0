// Reads done in the background: a unit that is read from start to end hands
// the read of its next block to a second thread and works on the block it
// has meanwhile, and the file that a scan opens next can be read there
// whole before the scan opens it. And the close of a large file already
// deleted, which gives its pages back to the system there. Nothing else
// runs there: the thread only looks up, opens, reads and closes into what
// the program has set aside for it, so everything the program computes
// stays in the one thread that asked, in the same order.
#pragma once

#include <sys/stat.h>
#include <sys/types.h>

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <string>

namespace textrec::detail {

// Work for the background thread. The owner of a job may not touch what it
// handed over from submit until wait has returned.
class BackgroundJob {
 public:
  BackgroundJob() = default;
  BackgroundJob(const BackgroundJob&) = delete;
  BackgroundJob& operator=(const BackgroundJob&) = delete;
  virtual ~BackgroundJob() { finish(); }

  bool inFlight() const { return inFlight_; }
  // How long the work of the last job waited for took in the background:
  // what the thread that waited would have spent doing it itself.
  std::int64_t workNs() const { return workNs_; }
  // Takes the job back if the background thread has not started it; true
  // then, and the job is not in flight any more.
  bool cancel();

 protected:
  void start(bool urgent);
  // Waits for the job in flight, if any.
  void finish();

 private:
  friend class Worker;
  virtual void work() = 0;
  std::int64_t workNs_ = 0;
  std::atomic<bool> done_{true};
  bool inFlight_ = false;
};

// One read of up to room bytes from fd into dst.
class BackgroundRead : public BackgroundJob {
 public:
  ~BackgroundRead() override { finish(); }
  void submit(int fd, char* dst, std::size_t room);
  // Waits for a submitted read; returns what read returned (retried after
  // EINTR), with errno set when it is -1. Without a read in flight: 0.
  ssize_t wait();

 private:
  void work() override;
  int fd_ = -1;
  char* dst_ = nullptr;
  std::size_t room_ = 0;
  ssize_t result_ = 0;
  int err_ = 0;
};

// The close of a descriptor whose result nobody needs: that of a file
// deleted while it was open.
class BackgroundClose : public BackgroundJob {
 public:
  ~BackgroundClose() override { finish(); }
  void submit(int fd);

 private:
  void work() override;
  int fd_ = -1;
};

// The whole of the regular file that path names, if it has at most room
// bytes, read into dst through a descriptor of its own, opened read-only and
// closed again. Any other kind of file (a FIFO, a device) is neither opened
// nor read: an open or a read of one may take what belongs to another reader.
class BackgroundWholeFile : public BackgroundJob {
 public:
  ~BackgroundWholeFile() override { finish(); }
  void submit(std::string path, char* dst, std::size_t room);
  // Waits for the job, if it is in flight. The bytes read, with the file's
  // state after the read in *st; -1 when the file was not read, was larger
  // than room or changed while it was read.
  ssize_t wait(struct stat* st);
  const std::string& path() const { return path_; }

 private:
  void work() override;
  std::string path_;
  char* dst_ = nullptr;
  std::size_t room_ = 0;
  ssize_t result_ = -1;
  struct stat st_ {};
};

// Whether two looks at a file found it the same: the same file, of the same
// size, not modified or changed in between.
bool sameFileState(const struct stat& a, const struct stat& b);

}  // namespace textrec::detail
