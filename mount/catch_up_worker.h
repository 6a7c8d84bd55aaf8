#pragma once
#include <condition_variable>
#include <functional>
#include <mutex>
#include <thread>

// A thread of the mount's own that brings the link back in step as soon as
// a call left it behind: the interrupted caller is answered first, and the
// next call finds the link in step or waits for it in its turn.
namespace qx_mount {

class CatchUpWorker {
 public:
  explicit CatchUpWorker(std::function<void()> catch_up) : catch_up_(std::move(catch_up)) {}
  // Waits for a catch-up in progress.
  ~CatchUpWorker();
  CatchUpWorker(const CatchUpWorker&) = delete;
  CatchUpWorker& operator=(const CatchUpWorker&) = delete;

  // Has the catch-up run soon. The thread starts at the first wake: a mount
  // that goes to the background forks after it was set up.
  void wake();

 private:
  void serve();

  std::function<void()> catch_up_;
  std::mutex lock_;
  std::condition_variable woken_;
  bool due_ = false;
  bool ending_ = false;
  std::thread thread_;
};

}  // namespace qx_mount
