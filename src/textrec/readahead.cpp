#include "textrec/readahead.h"

#include <fcntl.h>
#include <pthread.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <condition_variable>
#include <csignal>
#include <deque>
#include <mutex>
#include <thread>

#include "textrec/syscalls.h"

namespace textrec::detail {

// Waits for flag to be set by the other thread, looking without sleeping
// for up to spinTime. On a virtual machine a sleeping thread takes some
// fifty microseconds to wake, longer than most waits here last: a scan of a
// thousand files that slept for each of them took a third longer than one
// that looked for 200 microseconds (500 bought no more, 100 no less but
// leaves less room for a slower file). Bounded in time, not in turns, as a
// pause lasts ten times longer on some processors than on others. True
// when the flag was seen.
bool spinFor(const std::atomic<bool>& flag) {
  constexpr auto spinTime = std::chrono::microseconds(200);
  const auto until = std::chrono::steady_clock::now() + spinTime;
  for (int i = 1; !flag.load(std::memory_order_acquire); ++i) {
#if defined(__x86_64__) || defined(__i386__)
    __builtin_ia32_pause();
#endif
    if (i % 64 == 0 && std::chrono::steady_clock::now() > until) return false;
  }
  return true;
}

// The one background thread, started by the first job handed to it. It is
// never stopped: after a job it looks for the next one for a moment (the
// next file or block is asked for soon when a scan runs), then waits for
// work without using the processor. It is left to the end of the process,
// so its state is never destroyed either (a unit still reading at the end
// waits for its read when it is closed).
class Worker {
 public:
  static Worker& get() {
    static Worker* w = new Worker;
    return *w;
  }

  // A read that a unit waits for goes before the reads of files that the
  // run has not opened yet, and of those the one furthest ahead goes
  // first: the run reads the nearest one itself when it comes to it before
  // this thread has started on it (cancel), so that the two threads share
  // the reading when reading is the slower part.
  void submit(BackgroundJob* job, bool urgent) {
    {
      std::lock_guard<std::mutex> lock(m_);
      if (urgent) {
        urgent_.push_back(job);
      } else {
        later_.push_back(job);
      }
      queued_.store(true, std::memory_order_release);
    }
    work_.notify_one();
  }

  // Takes a job that has not been started off the queue; false when it has.
  bool cancel(BackgroundJob* job) {
    std::lock_guard<std::mutex> lock(m_);
    for (std::deque<BackgroundJob*>* q : {&urgent_, &later_}) {
      const auto it = std::find(q->begin(), q->end(), job);
      if (it == q->end()) continue;
      q->erase(it);
      queued_.store(!urgent_.empty() || !later_.empty(), std::memory_order_release);
      job->done_.store(true, std::memory_order_release);
      return true;
    }
    return false;
  }

  void wait(BackgroundJob* job) {
    if (!spinFor(job->done_)) {
      std::unique_lock<std::mutex> lock(m_);
      done_.wait(lock, [&] { return job->done_.load(std::memory_order_acquire); });
    }
  }

 private:
  // Signals stay with the thread that runs the program: the thread is
  // started with all of them blocked, so that a signal can interrupt the
  // program's own system calls (a write that waits for the reader of a
  // FIFO) and its handler runs where the program looks for its flag.
  Worker() {
    sigset_t all;
    sigset_t before;
    sigfillset(&all);
    pthread_sigmask(SIG_SETMASK, &all, &before);
    std::thread([this] { run(); }).detach();
    pthread_sigmask(SIG_SETMASK, &before, nullptr);
  }

  void run() {
    for (;;) {
      BackgroundJob* job = nullptr;
      {
        spinFor(queued_);
        std::unique_lock<std::mutex> lock(m_);
        work_.wait(lock, [&] { return !urgent_.empty() || !later_.empty(); });
        if (!urgent_.empty()) {
          job = urgent_.front();
          urgent_.pop_front();
        } else {
          job = later_.back();
          later_.pop_back();
        }
        queued_.store(!urgent_.empty() || !later_.empty(), std::memory_order_release);
      }
      const auto start = std::chrono::steady_clock::now();
      job->work();
      job->workNs_ = std::chrono::duration_cast<std::chrono::nanoseconds>(
                         std::chrono::steady_clock::now() - start)
                         .count();
      {
        std::lock_guard<std::mutex> lock(m_);
        job->done_.store(true, std::memory_order_release);
      }
      done_.notify_all();
    }
  }

  std::mutex m_;
  std::condition_variable work_;
  std::condition_variable done_;
  std::deque<BackgroundJob*> urgent_;  // in the order submitted
  std::deque<BackgroundJob*> later_;   // the last submitted first
  std::atomic<bool> queued_{false};    // either is not empty
};

void BackgroundJob::start(bool urgent) {
  inFlight_ = true;
  done_.store(false, std::memory_order_relaxed);
  Worker::get().submit(this, urgent);
}

bool BackgroundJob::cancel() {
  if (!inFlight_ || !Worker::get().cancel(this)) return false;
  inFlight_ = false;
  return true;
}

void BackgroundJob::finish() {
  if (!inFlight_) return;
  inFlight_ = false;
  Worker::get().wait(this);
}

void BackgroundRead::submit(int fd, char* dst, std::size_t room) {
  finish();
  fd_ = fd;
  dst_ = dst;
  room_ = room;
  start(true);
}

ssize_t BackgroundRead::wait() {
  if (!inFlight()) return 0;
  finish();
  if (result_ < 0) errno = err_;
  return result_;
}

void BackgroundRead::work() {
  ssize_t k = 0;
  do {
    k = sys().read(fd_, dst_, room_);
  } while (k < 0 && errno == EINTR);
  result_ = k;
  err_ = k < 0 ? errno : 0;
}

void BackgroundClose::submit(int fd) {
  finish();
  fd_ = fd;
  start(false);
}

void BackgroundClose::work() {
  sys().close(fd_);
}

void BackgroundWholeFile::submit(std::string path, char* dst, std::size_t room) {
  finish();
  path_ = std::move(path);
  dst_ = dst;
  room_ = room;
  result_ = -1;
  start(false);
}

ssize_t BackgroundWholeFile::wait(struct stat* st) {
  finish();
  *st = st_;
  return result_;
}

bool sameFileState(const struct stat& a, const struct stat& b) {
  return a.st_dev == b.st_dev && a.st_ino == b.st_ino && a.st_size == b.st_size &&
         a.st_mtim.tv_sec == b.st_mtim.tv_sec && a.st_mtim.tv_nsec == b.st_mtim.tv_nsec &&
         a.st_ctim.tv_sec == b.st_ctim.tv_sec && a.st_ctim.tv_nsec == b.st_ctim.tv_nsec;
}

void BackgroundWholeFile::work() {
  result_ = -1;
  struct stat named;
  if (::stat(path_.c_str(), &named) != 0 || !S_ISREG(named.st_mode) ||
      named.st_size > static_cast<off_t>(room_)) {
    return;
  }
  const int fd = sys().open(path_.c_str(), O_RDONLY | O_CLOEXEC | O_NOCTTY | O_NONBLOCK, 0);
  if (fd < 0) return;
  struct stat before;
  if (::fstat(fd, &before) != 0 || !sameFileState(before, named)) {
    sys().close(fd);
    return;
  }
  const std::size_t size = static_cast<std::size_t>(before.st_size);
  std::size_t got = 0;
  while (got < size) {
    const ssize_t k = sys().read(fd, dst_ + got, size - got);
    if (k < 0 && errno == EINTR) continue;
    if (k <= 0) break;
    got += static_cast<std::size_t>(k);
  }
  struct stat after;
  const bool same = ::fstat(fd, &after) == 0 && sameFileState(before, after);
  sys().close(fd);
  if (!same || got != size) return;
  st_ = after;
  result_ = static_cast<ssize_t>(got);
}

}  // namespace textrec::detail
