#pragma once
// TThread: a worker thread running Execute. A worker started with
// StartFreeOnTerminate owns itself: it is destroyed on its own thread as soon as
// Execute returns, so nobody may keep a pointer to it.

#include <atomic>
#include <memory>

namespace vesket {

class TThread {
public:
  TThread() = default;
  TThread(const TThread &) = delete;
  TThread &operator=(const TThread &) = delete;
  virtual ~TThread() = default;

  // Starts thread running (created running); it frees itself when Execute
  // returns. An exception escaping Execute is dropped with the worker.
  static void StartFreeOnTerminate(std::unique_ptr<TThread> thread);

  // Workers started and not yet destroyed, over the whole program.
  static int Running() { return FRunning.load(); }

protected:
  virtual void Execute() = 0;

private:
  static std::atomic<int> FRunning;
};

} // namespace vesket
