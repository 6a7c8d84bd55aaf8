/*
 * Runs the catch-up on a thread of its own, with lock_ guarding the flags through which wake and
 * the destructor steer serve.
 */
#include "mount/catch_up_worker.h"

namespace qx_mount {

CatchUpWorker::~CatchUpWorker() {
  {
    const std::lock_guard<std::mutex> lock(lock_);
    ending_ = true;
  }
  woken_.notify_one();
  if (thread_.joinable()) thread_.join();
}

void CatchUpWorker::wake() {
  {
    const std::lock_guard<std::mutex> lock(lock_);
    due_ = true;
    if (!thread_.joinable()) thread_ = std::thread([this] { serve(); });
  }
  woken_.notify_one();
}

void CatchUpWorker::serve() {
  std::unique_lock<std::mutex> lock(lock_);
  for (;;) {
    woken_.wait(lock, [this] { return due_ || ending_; });
    if (ending_) return;
    // Cleared before the lock is released, so a wake during the catch-up brings another round.
    due_ = false;
    lock.unlock();
    catch_up_();
    lock.lock();
  }
}

}  // namespace qx_mount
