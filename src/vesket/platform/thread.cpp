#include "vesket/platform/thread.h"

#include <thread>

namespace vesket {

std::atomic<int> TThread::FRunning{0};

void TThread::StartFreeOnTerminate(std::unique_ptr<TThread> thread) {
  if (!thread)
    return;
  ++FRunning;
  try {
    // The worker owns itself through the lambda: when the thread cannot be
    // started, the lambda and with it the worker are destroyed here.
    std::thread([owned = std::move(thread)]() mutable {
      try {
        owned->Execute();
      } catch (...) {
        // A worker has nobody to report to; its failure ends it.
      }
      owned.reset();
      --FRunning;
    }).detach();
  } catch (...) {
    --FRunning;
    throw;
  }
}

} // namespace vesket
