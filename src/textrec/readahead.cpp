#include "textrec/readahead.h"

#include <pthread.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <condition_variable>
#include <csignal>
#include <deque>
#include <mutex>
#include <thread>

namespace textrec::detail {

// The one background thread, started by the first read handed to it. It is
// never stopped: it waits for work without using the processor, and it is
// left to the end of the process, so its state is never destroyed either
// (a unit still reading at the end waits for its read when it is closed).
class Worker {
 public:
  static Worker& get() {
    static Worker* w = new Worker;
    return *w;
  }

  void submit(BackgroundRead* job) {
    {
      std::lock_guard<std::mutex> lock(m_);
      queue_.push_back(job);
    }
    work_.notify_one();
  }

  ssize_t wait(BackgroundRead* job) {
    // A read of a block from the file cache takes some ten microseconds: a
    // short spin finds most of them done without putting the thread to
    // sleep and waking it again. It is bounded in time, not in turns, as a
    // pause lasts ten times longer on some processors than on others.
    const auto until = std::chrono::steady_clock::now() + std::chrono::microseconds(30);
    for (int i = 1; !job->done_.load(std::memory_order_acquire); ++i) {
      pause();
      if (i % 64 == 0 && std::chrono::steady_clock::now() > until) break;
    }
    if (!job->done_.load(std::memory_order_acquire)) {
      std::unique_lock<std::mutex> lock(m_);
      done_.wait(lock, [&] { return job->done_.load(std::memory_order_acquire); });
    }
    if (job->result_ < 0) errno = job->err_;
    return job->result_;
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

  static void pause() {
#if defined(__x86_64__) || defined(__i386__)
    __builtin_ia32_pause();
#endif
  }

  void run() {
    for (;;) {
      BackgroundRead* job = nullptr;
      {
        std::unique_lock<std::mutex> lock(m_);
        work_.wait(lock, [&] { return !queue_.empty(); });
        job = queue_.front();
        queue_.pop_front();
      }
      ssize_t k = 0;
      do {
        k = ::read(job->fd_, job->dst_, job->room_);
      } while (k < 0 && errno == EINTR);
      job->result_ = k;
      job->err_ = k < 0 ? errno : 0;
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
  std::deque<BackgroundRead*> queue_;
};

void BackgroundRead::submit(int fd, char* dst, std::size_t room) {
  wait();
  fd_ = fd;
  dst_ = dst;
  room_ = room;
  inFlight_ = true;
  done_.store(false, std::memory_order_relaxed);
  Worker::get().submit(this);
}

ssize_t BackgroundRead::wait() {
  if (!inFlight_) return 0;
  inFlight_ = false;
  return Worker::get().wait(this);
}

}  // namespace textrec::detail
