// A call that runs on a thread of its own while the program goes on, such as
// the recording of a session while the outputs are synced.
#pragma once

#include <functional>
#include <thread>

namespace history {

class BackgroundCall {
 public:
  explicit BackgroundCall(std::function<bool()> call);
  BackgroundCall(const BackgroundCall&) = delete;
  BackgroundCall& operator=(const BackgroundCall&) = delete;
  // Waits for the call.
  ~BackgroundCall();
  // Waits for the call; what it returned.
  bool result();

 private:
  std::function<bool()> call_;
  std::thread thread_;
  bool result_ = false;
};

}  // namespace history
