#include "history/background.h"

#include <pthread.h>
#include <signal.h>

#include <system_error>

namespace history {

BackgroundCall::BackgroundCall(std::function<bool()> call) : call_(std::move(call)) {
  // Signals stay with the thread that runs the program: the thread starts
  // with all of them blocked, so that a handler runs where the program
  // looks for its flag.
  sigset_t all;
  sigset_t before;
  sigfillset(&all);
  pthread_sigmask(SIG_SETMASK, &all, &before);
  try {
    thread_ = std::thread([this] { result_ = call_(); });
  } catch (const std::system_error&) {
    // No thread to be had: the call runs here, before the program goes on.
    result_ = call_();
  }
  pthread_sigmask(SIG_SETMASK, &before, nullptr);
}

BackgroundCall::~BackgroundCall() {
  if (thread_.joinable()) thread_.join();
}

bool BackgroundCall::result() {
  if (thread_.joinable()) thread_.join();
  return result_;
}

}  // namespace history
