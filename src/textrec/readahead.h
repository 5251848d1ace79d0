// Reads done in the background: a unit that is read from start to end hands
// the read of its next block to a second thread and works on the block it
// has meanwhile. Nothing else runs there: the thread only calls read into a
// buffer that the unit has set aside for it, so everything the program
// computes stays in the one thread that asked, in the same order.
#pragma once

#include <sys/types.h>

#include <atomic>
#include <cstddef>

namespace textrec::detail {

// One read of up to room bytes from fd into dst, done by the background
// thread. The owner of a job may not touch dst or fd's position from submit
// until wait has returned.
class BackgroundRead {
 public:
  BackgroundRead() = default;
  BackgroundRead(const BackgroundRead&) = delete;
  BackgroundRead& operator=(const BackgroundRead&) = delete;
  ~BackgroundRead() { wait(); }

  void submit(int fd, char* dst, std::size_t room);
  // Waits for a submitted read; returns what read returned (retried after
  // EINTR), with errno set when it is -1. Without a read in flight: 0.
  ssize_t wait();
  bool inFlight() const { return inFlight_; }

 private:
  friend class Worker;
  int fd_ = -1;
  char* dst_ = nullptr;
  std::size_t room_ = 0;
  ssize_t result_ = 0;
  int err_ = 0;
  std::atomic<bool> done_{true};
  bool inFlight_ = false;
};

}  // namespace textrec::detail
