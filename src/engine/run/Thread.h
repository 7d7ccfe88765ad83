#pragma once
// A worker thread in the manner the run and the checkers are written: override Execute, poll
// Terminated, and WaitFor the end. A derived class must stop and wait for its thread in its own
// destructor (StopAndWait), because Execute may use its members until it returns.

#include <atomic>
#include <stop_token>
#include <thread>

namespace engine {

// Whether a thread starts as it is made, or waits for Start (CreateSuspended).
enum class ThreadStart { Now, Suspended };

class TThread {
 public:
  explicit TThread(ThreadStart start);
  virtual ~TThread();
  TThread(const TThread&) = delete;
  TThread& operator=(const TThread&) = delete;

  // Starts a thread created suspended; does nothing when it already started.
  void Start();
  // Asks Execute to end; it ends when it next looks at Terminated. Work that waits elsewhere
  // (other threads, the network) watches the stop token, which this requests.
  void Terminate() { stop_.request_stop(); }
  bool Terminated() const { return stop_.stop_requested(); }
  std::stop_token StopToken() const { return stop_.get_token(); }
  // True once Execute has returned.
  bool Finished() const { return finished_; }
  bool Started() const { return started_; }
  // Waits for Execute to return (at once when the thread never started).
  void WaitFor();

 protected:
  virtual void Execute() = 0;
  // Runs on the thread once Finished holds, for a class whose waiters sleep until something
  // wakes them. The object still stands: its destructor waits for the thread.
  virtual void AfterFinish() {}
  // Terminate, then WaitFor; for the destructors of derived classes.
  void StopAndWait();

 private:
  void Run();

  std::stop_source stop_;
  std::atomic<bool> finished_{false};
  std::atomic<bool> started_{false};
  std::thread thread_;
};

}  // namespace engine
